#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What each system's folder (platform/posix/, and a platform/windows/ beside it) gives the rest
// of platform/: the calls into the operating system, and nothing else. The portable half keeps
// the rules (what is refused, what waits how long, what each failure means) and calls these for
// the steps only the system can take. No OS type appears here: an open file is an opaque
// SystemHandle, and a failure is told as an errno value of <cerrno>, onto which each system's
// half maps its own reasons.

// An open file or device, as the system's half alone knows it.
struct SystemHandle {
  std::intptr_t value = -1;
  bool isOpen() const { return value != -1; }
};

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

// Opens the device or file at `path` for writing at its end, never waiting for it, never creating
// it and never making it the program's terminal; a device that goes away later fails the writes
// (EPIPE), it does not end the program. Returns 0 and sets `handle` and `isRegularFile`, or the
// errno of the failed opening.
int openDeviceForWriting(const std::string& path, SystemHandle& handle, bool& isRegularFile);
// One write of up to `size` bytes to the device, tried again when a signal breaks it off. Returns
// 0 and sets `written`, which is 0 when the device takes nothing just now, or the errno of the
// fault.
int writeDevice(SystemHandle handle, const char* bytes, std::size_t size, std::size_t& written);
// Waits until the device can take a byte, or `milliseconds` have passed, or a signal came.
void waitForDevice(SystemHandle handle, int milliseconds);
