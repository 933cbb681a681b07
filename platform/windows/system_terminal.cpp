#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/console/input_records.h"
#include "platform/program_end.h"
#include "platform/system.h"
#include "platform/windows/system_text.h"

// The console: its input comes as records (keys, the mouse, size changes), decoded here into the
// terminal's own input events; its output is the same VT stream as a terminal's. Standard output
// may be a pipe (a terminal program without a console of its own): the stream goes there, and the
// window's size comes from the console.

namespace {

// What the program says, and ends with status 1, on a console that shows no VT sequences.
constexpr const char* noSequencesLine =
    "velmar: this console shows no VT sequences: it needs Windows 10 version 1809 or later, "
    "with \"Use legacy console\" off in the console window's properties\n";

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
// The console screen the size is read from: standard output, or CONOUT$ when that is a pipe.
HANDLE screen = INVALID_HANDLE_VALUE;
bool outputIsConsole = false;

DWORD originalInputMode = 0;
DWORD originalOutputMode = 0;
// The console's output code page when the program started; 0 where it has no console.
UINT startingCodePage = 0;

// Read by the control handler, which runs on a thread of its own.
std::atomic<bool> active{false};
std::atomic<bool> resized{false};
std::atomic<int> pendingBreaks{0};  // Ctrl+C that came as a control event, not as a key
HANDLE wakeEvent = nullptr;         // set by the control handler

// Everything that puts the console back, kept under restoreLock for the control handler.
std::mutex restoreLock;
char restoreSequence[128];
std::size_t restoreLength = 0;

// The events the records read so far make, not yet handed on.
std::vector<InputEvent> pendingEvents;
// The mouse buttons held after the last mouse record; the window's top left cell in the buffer.
uint32_t heldButtons = 0;
// The mouse's records are decoded; false leaves the mouse to the console (its selection).
bool reportMouse = true;
COORD windowOrigin{0, 0};

void writeAll(HANDLE handle, const char* bytes, std::size_t length) {
  while (length > 0) {
    DWORD written = 0;
    const DWORD chunk = length > (1u << 20) ? (1u << 20) : static_cast<DWORD>(length);
    if (!::WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) return;
    bytes += written;
    length -= written;
  }
}

void putBackCodePage() {
  if (startingCodePage != 0) ::SetConsoleOutputCP(startingCodePage);
}

// Puts the console's modes back and the screen's sequence out.
void restoreModes() {
  {
    std::lock_guard hold(restoreLock);
    writeAll(output, restoreSequence, restoreLength);
  }
  ::SetConsoleMode(input, originalInputMode);
  if (outputIsConsole) {
    ::SetConsoleMode(output, originalOutputMode);
  }
}

// Ctrl+C while the program runs is the key; every other event ends the program with the console
// put back first.
BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT) {
    if (!active) {
      putBackCodePage();
      return FALSE;  // the system ends the program
    }
    ++pendingBreaks;
    ::SetEvent(wakeEvent);
    return TRUE;
  }
  if (active.exchange(false)) restoreModes();
  putBackCodePage();
  ::ExitProcess(event == CTRL_BREAK_EVENT ? breakStatus : hangupStatus);
}

// The console shows UTF-8 for the whole run: the screen, and whatever else reaches it as bytes
// (the help, an export to the console window); the code page is put back at the exit and from the
// control handler.
const struct UnicodeConsole {
  UnicodeConsole() {
    startingCodePage = ::GetConsoleOutputCP();
    if (startingCodePage == 0) return;
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCtrlHandler(onControl, TRUE);
    std::atexit(putBackCodePage);
  }
} unicodeConsole;

void noteWindowOrigin() {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (::GetConsoleScreenBufferInfo(screen, &information))
    windowOrigin = {information.srWindow.Left, information.srWindow.Top};
}

// Reads the records waiting, without waiting for more, into pendingEvents. False when the
// console is gone.
bool readRecords() {
  for (;;) {
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(input, &waiting)) return false;
    if (waiting == 0) return true;
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!::ReadConsoleInputW(input, records, std::min<DWORD>(waiting, 64), &count)) return false;
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        decodeKeyRecord({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                         static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState},
                        pendingEvents);
      } else if (record.EventType == MOUSE_EVENT && reportMouse) {
        const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
        decodeMouseRecord({mouse.dwMousePosition.X, mouse.dwMousePosition.Y, mouse.dwButtonState,
                           mouse.dwEventFlags},
                          windowOrigin.X, windowOrigin.Y, heldButtons, pendingEvents);
      } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized = true;
        noteWindowOrigin();
      }
    }
  }
}

// Ctrl+C that came as a control event (wine gives it so whatever the input mode) becomes the
// key it is when processed input is off.
void takeBreaks() {
  for (int breaks = pendingBreaks.exchange(0); breaks > 0; --breaks)
    pendingEvents.emplace_back(std::string(1, '\x03'));
}

// Waits up to `milliseconds` (no limit when negative) for records, reading them as they come:
// true once there are events to hand on, false when the time is up or a size change came; -1 in
// `gone` when the console is gone.
bool waitForEvents(int milliseconds, bool& gone) {
  const unsigned long long until =
      ::GetTickCount64() + static_cast<unsigned>(std::max(milliseconds, 0));
  for (;;) {
    takeBreaks();
    if (!pendingEvents.empty()) return true;
    if (resized) return false;
    DWORD timeout = INFINITE;
    if (milliseconds >= 0) {
      const unsigned long long now = ::GetTickCount64();
      timeout = now >= until ? 0 : static_cast<DWORD>(until - now);
    }
    const HANDLE watched[] = {input, wakeEvent};
    const DWORD woken = ::WaitForMultipleObjects(2, watched, FALSE, timeout);
    if (woken == WAIT_OBJECT_0 + 1) continue;
    if (woken == WAIT_TIMEOUT) return false;
    if (woken != WAIT_OBJECT_0 || !readRecords()) {
      gone = true;
      return false;
    }
    // Records that make no event (a key let go, a move, focus) wait on, as long as time is left.
    if (pendingEvents.empty() && timeout == 0) return false;
  }
}

// Tones sound on a worker of their own, one after another, since Beep holds its caller for the
// tone's length; the worker sleeps on its queue while none waits.
std::mutex toneLock;
std::condition_variable toneWaiting;
std::deque<std::pair<DWORD, DWORD>> tones;
bool toneWorkerStarted = false;

void soundTones() {
  std::unique_lock hold(toneLock);
  for (;;) {
    toneWaiting.wait(hold, [] { return !tones.empty(); });
    const auto [frequency, milliseconds] = tones.front();
    tones.pop_front();
    hold.unlock();
    ::Beep(frequency, milliseconds);
    hold.lock();
  }
}

}  // namespace

long long clockMilliseconds() { return static_cast<long long>(::GetTickCount64()); }

bool openTerminal(std::string& refusal) {
  input = ::GetStdHandle(STD_INPUT_HANDLE);
  output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (!::GetConsoleMode(input, &originalInputMode)) return false;
  outputIsConsole = ::GetConsoleMode(output, &originalOutputMode) != 0;
  if (outputIsConsole) {
    // A console that takes no VT sequences (the legacy console, Windows before 10 1809) would
    // show them as text: asked once here and put back at once, so it is left as it was.
    if (!::SetConsoleMode(output, originalOutputMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      refusal = noSequencesLine;
      return false;
    }
    ::SetConsoleMode(output, originalOutputMode);
    screen = output;
  } else if (screen == INVALID_HANDLE_VALUE) {
    screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  if (wakeEvent == nullptr) wakeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return wakeEvent != nullptr;
}

bool isLinuxConsole() { return false; }

bool terminalSize(int& width, int& height) {
  CONSOLE_SCREEN_BUFFER_INFO information{};
  if (!::GetConsoleScreenBufferInfo(screen, &information)) return false;
  width = information.srWindow.Right - information.srWindow.Left + 1;
  height = information.srWindow.Bottom - information.srWindow.Top + 1;
  return width > 0 && height > 0;
}

void setRestoreSequence(std::string_view bytes) {
  std::lock_guard hold(restoreLock);
  restoreLength = std::min(bytes.size(), sizeof restoreSequence);
  std::memcpy(restoreSequence, bytes.data(), restoreLength);
}

int takeTerminal(bool mouseReports) {
  reportMouse = mouseReports;
  ::SetConsoleCtrlHandler(onControl, TRUE);
  // Every key its own record, Ctrl+C included (no processed input), size changes reported; the
  // mouse's records in place of Quick Edit's selection, unless the mouse is left to the console.
  DWORD inputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  if (reportMouse)
    inputMode |= ENABLE_MOUSE_INPUT;
  else
    inputMode |= originalInputMode & ENABLE_QUICK_EDIT_MODE;
  if (outputIsConsole) {
    // A console that refuses to leave line feeds alone still shows the screen: the renderer
    // places the cursor itself.
    const DWORD sequences =
        originalOutputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (!::SetConsoleMode(output, sequences | DISABLE_NEWLINE_AUTO_RETURN))
      ::SetConsoleMode(output, sequences);
  }
  ::SetConsoleMode(input, inputMode);
  noteWindowOrigin();
  active = true;
  return 0;
}

bool terminalTaken() { return active; }

void releaseTerminal(long long) {
  if (active.exchange(false)) restoreModes();
}

bool takeResume() { return false; }  // a console program is never stopped from outside

bool takeResize() { return resized.exchange(false); }

void writeTerminal(std::string_view bytes) { writeAll(output, bytes.data(), bytes.size()); }

// The console takes every write at once: nothing waits for it.
int writeTerminalWatchingInput(std::string_view& bytes) {
  writeTerminal(bytes);
  bytes = {};
  return 0;
}

// The console's writes do not wait on a reader; a pipe's may, and the system gives them no
// deadline, so the deadline is kept only as far as no write begins after it.
bool writeTerminalBefore(std::string_view bytes, long long deadline) {
  if (clockMilliseconds() > deadline) return false;
  writeTerminal(bytes);
  return true;
}

bool writeErrorBefore(std::string_view bytes, long long deadline) {
  return clockMilliseconds() <= deadline && writeErrorText(bytes);
}

int waitForTerminalInput(int milliseconds) {
  bool gone = false;
  if (waitForEvents(milliseconds, gone)) return 1;
  return gone ? -1 : 0;
}

TerminalRead readTerminalInput(std::string&, int&) {
  return readRecords() ? TerminalRead::bytes : TerminalRead::ended;
}

void takeSystemEvents(std::vector<InputEvent>& events) {
  takeBreaks();
  for (InputEvent& event : pendingEvents) events.push_back(std::move(event));
  pendingEvents.clear();
}

bool pauseTerminal(int milliseconds) {
  const unsigned long long until =
      ::GetTickCount64() + static_cast<unsigned>(std::max(milliseconds, 0));
  for (;;) {
    const unsigned long long now = ::GetTickCount64();
    if (now >= until) return false;
    // Keys that come meanwhile are read and kept, so that a size change behind them is seen.
    bool gone = false;
    waitForEvents(static_cast<int>(until - now), gone);
    if (resized) return true;
    if (gone || !pendingEvents.empty())
      ::Sleep(static_cast<DWORD>(until - std::min(until, ::GetTickCount64())));
  }
}

void stopJob() {}  // no job control: Ctrl+Z is a key like any other

bool soundSystemTone(int frequency, int milliseconds) {
  if (frequency <= 0 || milliseconds <= 0) return true;
  std::lock_guard hold(toneLock);
  if (!toneWorkerStarted) {
    std::thread(soundTones).detach();
    toneWorkerStarted = true;
  }
  tones.emplace_back(static_cast<DWORD>(std::clamp(frequency, 37, 32767)),
                     static_cast<DWORD>(milliseconds));
  toneWaiting.notify_one();
  return true;
}
