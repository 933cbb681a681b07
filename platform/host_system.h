#pragma once

// The facts that differ between the systems the program is built for, in one place.

#if defined(_WIN32)
// No library to load: the spooler is the system's own (winspool).
inline constexpr const char* systemSpoolerLibrary = "";
inline constexpr const char* systemSpoolerRoot = "";
// No parallel printer is assumed: printouts go to the default printer through the spooler.
inline constexpr const char* systemPrinterDevice = "";
#elif defined(__APPLE__)
// The spooler's library as the dynamic loader finds it.
inline constexpr const char* systemSpoolerLibrary = "libcups.2.dylib";
// The spooler's configuration directory, where its system-wide lpoptions lives.
inline constexpr const char* systemSpoolerRoot = "/etc/cups";
// The first parallel printer; empty where there is none, so printouts go to the spooler.
inline constexpr const char* systemPrinterDevice = "";
#elif defined(__FreeBSD__) || defined(__DragonFly__) || defined(__OpenBSD__) || defined(__NetBSD__)
inline constexpr const char* systemSpoolerLibrary = "libcups.so.2";
inline constexpr const char* systemSpoolerRoot = "/usr/local/etc/cups";
inline constexpr const char* systemPrinterDevice = "/dev/lpt0";
#else
inline constexpr const char* systemSpoolerLibrary = "libcups.so.2";
inline constexpr const char* systemSpoolerRoot = "/etc/cups";
inline constexpr const char* systemPrinterDevice = "/dev/lp0";
#endif

#if defined(_WIN32)
// What the program says, and ends with status 1, when it has no screen to take.
inline constexpr const char* systemNoTerminalLine =
    "velmar: needs a console: run it in Windows Terminal, the console window, or winpty\n";
// Whether the terminal answers questions on its input: the console's answers would come as typed
// keys, so it is asked nothing.
inline constexpr bool systemTerminalAnswers = false;
// Whether pastes come marked (bracketed paste): the console's input comes as key records, which
// carry no marks, so it is not asked to.
inline constexpr bool systemMarksPastes = false;
// Whether paths and devices are named as on Windows (drives, backslashes, LPT1, COM1).
inline constexpr bool systemWindowsNames = true;
// What joins a directory and a name in a path; a long path (\\?\C:\...) takes no other.
inline constexpr char systemPathSeparator = '\\';
// Whether the program's job can be stopped and continued from its terminal (Ctrl+Z): without it
// Ctrl+Z is a key of no meaning, which beeps.
inline constexpr bool systemJobControl = false;
#else
inline constexpr const char* systemNoTerminalLine =
    "velmar: standard input and output must be a terminal\n";
inline constexpr bool systemTerminalAnswers = true;
inline constexpr bool systemMarksPastes = true;
inline constexpr bool systemWindowsNames = false;
inline constexpr char systemPathSeparator = '/';
inline constexpr bool systemJobControl = true;
#endif
