#pragma once

// The facts that differ between the systems the program is built for, in one place.

#if defined(__APPLE__)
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
