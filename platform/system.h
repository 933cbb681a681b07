#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/keys.h"
#include "platform/system_handle.h"

// What each system's folder (platform/posix/, and a platform/windows/ beside it) gives the rest
// of platform/: the calls into the operating system, and nothing else. The portable half keeps
// the rules (what is refused, what waits how long, what each failure means) and calls these for
// the steps only the system can take. No OS type appears here: an open file is an opaque
// SystemHandle, and a failure is told as an errno value of <cerrno>, onto which each system's
// half maps its own reasons. Besides these, the system's folder defines what standard_output.h
// declares, run_error.h's systemReason (a failure's reason in words), and spooler.h's
// spoolerBuiltIn and printThroughSpooler (a job through the system's own spooler).

// Lets go of `handle`, if it is open, and leaves it closed.
void closeHandle(SystemHandle& handle);

// --- Directories ---

// True when `path` names an entry of any kind, even one that cannot be opened or a link that
// leads nowhere.
bool entryExists(const std::string& path);
// True when `path` leads to a directory, links followed.
bool isDirectory(const std::string& path);
// Calls `visit` with the name of each entry of `directory` ("" for the current one), in no
// order; calls it for none when the directory cannot be read.
void listDirectory(const std::string& directory,
                   const std::function<void(std::string_view)>& visit);

// --- The printer device ---

// Opens the device or file at `path` for writing at its end, never waiting for it and never
// making it the program's terminal; where nothing stands at `path` and `createFile`, an empty
// regular file is made there first (the caller decides where that may be). A device that goes
// away later fails the writes (EPIPE), it does not end the program. Returns 0 and sets `handle`
// and `isRegularFile`, or the errno of the failed opening.
int openDeviceForWriting(const std::string& path, bool createFile, SystemHandle& handle,
                         bool& isRegularFile);
// One write of up to `size` bytes to the device, tried again when a signal breaks it off. Returns
// 0 and sets `written`, which is 0 when the device takes nothing just now, or the errno of the
// fault.
int writeDevice(SystemHandle handle, const char* bytes, std::size_t size, std::size_t& written);
// Waits until the device can take a byte, or `milliseconds` have passed, or a signal came.
void waitForDevice(SystemHandle handle, int milliseconds);
// Cuts the regular file open at `handle` back to its first `length` bytes. Returns 0, or the
// errno.
int truncateFile(SystemHandle handle, int64_t length);

// --- The terminal ---
// Standard input and output are the terminal. Its half keeps what the signals (or the system's
// events) need, so that every way out puts the terminal back, however the program ends.

// How long a way out waits for the terminal to take its last bytes: one that reads nothing (a
// stopped terminal, a full buffer) must not keep the program alive.
inline constexpr int leavingWaitMilliseconds = 1000;

// The monotonic clock in milliseconds; safe in a signal handler.
long long clockMilliseconds();
// The moment by which a way out must be done with the terminal; safe in a signal handler.
inline long long leavingDeadline() { return clockMilliseconds() + leavingWaitMilliseconds; }
// True when standard input and output are both a terminal; notes the modes to put back. False
// when they are not, or when the terminal cannot show the program's sequences; then `refusal`
// is the one line that says why, where the system has more to say than systemNoTerminalLine.
bool openTerminal(std::string& refusal);
// True on the Linux console, whose sequences differ (cursor shape, bell).
bool isLinuxConsole();
// The window's size in cells; false when the system cannot tell.
bool terminalSize(int& width, int& height);
// Keeps `bytes` (up to 128) as what puts the terminal back on every way out, a signal's included.
void setRestoreSequence(std::string_view bytes);
// Takes the terminal after openTerminal: raw input (every key its own bytes, Ctrl+C, Ctrl+Z and
// the like included, a read that never waits), a wait that a resize or a continue ends, and the
// program ended or stopped from outside putting the terminal back first. Returns 0, and
// terminalTaken() is true from then on; or the errno of settings that did not take, the terminal
// left as it was.
int takeTerminal(bool mouseReports);
bool terminalTaken();
// Puts the terminal back, if it is taken: the restore sequence written by `deadline`
// (clockMilliseconds) at the latest, each of its parts (from one ESC to the next) tried however
// another fared, after what of a frame cut off the terminal has not taken yet is dropped; the
// settings put back, tried twice, and a line on standard error when they could not be.
// terminalTaken() is false after it.
void releaseTerminal(long long deadline);
// True once after the program continued from a stop, with raw input set again; the screen's
// modes and contents are the caller's to send.
bool takeResume();
// True once after the window's size changed.
bool takeResize();
// Writes `bytes` to the terminal, taking what went out off their front, until all went out or,
// while the terminal takes nothing, input waits (or the terminal hung up): returns 0 then, with the
// rest left in `bytes` for the caller to send once it has read the input. Returns the errno of a
// write that failed, with what did not go out left in `bytes`.
int writeTerminalWatchingInput(std::string_view& bytes);
// Writes `bytes` to the terminal, or to standard error, by `deadline` at the latest, never
// blocking on one that stopped reading. False when not all went out.
bool writeTerminalBefore(std::string_view bytes, long long deadline);
bool writeErrorBefore(std::string_view bytes, long long deadline);
// Waits up to `milliseconds` (with no limit when negative) for input: 1 when there is some, 0
// when none came or a resize or continue ended the wait, -1 when the terminal is gone.
int waitForTerminalInput(int milliseconds);
// What a read of the terminal's input came to.
enum class TerminalRead : uint8_t {
  bytes,    // some came, appended to the input
  nothing,  // none had come after all: wait again
  ended,    // the terminal's input has ended for good
  failed,   // the read failed, its errno given
};
// Appends what the terminal has sent to `input`, without waiting.
TerminalRead readTerminalInput(std::string& input, int& error);
// Appends to `events` what came decoded already, where the system reports keys and the mouse as
// events rather than bytes (a console's records), in the order they came; none elsewhere.
void takeSystemEvents(std::vector<InputEvent>& events);
// Waits `milliseconds`, or until a resize or continue: true when one of them ended the wait.
bool pauseTerminal(int milliseconds);
// Stops the program's whole job, as Ctrl+Z in a shell does.
void stopJob();
// Sounds a tone of `frequency` Hz for `milliseconds` where the system has its own, without
// holding up the program; false where it has none, and the terminal's bell stands in.
bool soundSystemTone(int frequency, int milliseconds);

// --- Files read ---

// What an open file is.
enum class FileKind : uint8_t { regular, directory, other };

// Opens `path` read only, never waiting (a FIFO in its place cannot hang the opening) and never
// making it the program's terminal. Returns 0 and sets `handle`, or the errno.
int openFileForReading(const char* path, SystemHandle& handle);
// The kind and the size in bytes of the open file as they are now. Returns 0, or the errno.
int fileStatus(SystemHandle handle, FileKind& kind, int64_t& size);
// One read of up to `count` bytes at 0-based `offset`, tried again when a signal breaks it off.
// Returns 0 and sets `got`, which is 0 at the end of the file, or the errno.
int readFileAt(SystemHandle handle, int64_t offset, char* destination, std::size_t count,
               std::size_t& got);
