#include "platform/console/keyboard.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "platform/program_end.h"

InputEvent pollInput() {
  // With nothing to hand on, the terminal sleeps until typing or a signal comes, and the caller's
  // loop then goes round once more; while there is idle work it takes a step of it instead, with
  // what has come from the terminal taken first. Keys typed while the notice hides the screen
  // wait for it.
  if (console.keys.empty() || !screenShown()) {
    if (idleWork != nullptr && screenShown()) {
      if (terminalActive() && !receiveKeys(false)) throw InputClosed{};
      if (console.keys.empty()) {
        if (!idleWork()) idleWork = nullptr;
        ++inputEventsTaken;  // what the screen reads next, drawn again, is a stretch of its own
        return std::string();
      }
    } else {
      if (!terminalActive() || !receiveKeys()) throw InputClosed{};
      if (console.keys.empty() || !screenShown()) return std::string();
    }
  }
  InputEvent input = std::move(console.keys.front());
  console.keys.pop_front();
  ++inputEventsTaken;
  return input;
}

InputEvent pollScreenInput() {
  InputEvent input = pollInput();
  if (const auto* key = std::get_if<std::string>(&input); key != nullptr && key->size() == 1) {
    if ((*key)[0] == ctrlLKey) {
      redrawScreen();
      return std::string();
    }
    if ((*key)[0] == ctrlZKey) {
      suspendProgram();
      return std::string();
    }
  }
  return input;
}

std::string pollKey() {
  InputEvent input = pollInput();
  if (auto* key = std::get_if<std::string>(&input)) return std::move(*key);
  return {};
}

namespace {

bool isNothing(const InputEvent& input) {
  const auto* key = std::get_if<std::string>(&input);
  return key != nullptr && key->empty();
}

bool isStopKey(const InputEvent& input) {
  const auto* key = std::get_if<std::string>(&input);
  return key != nullptr && (*key == "\x1b" || *key == "\x03");
}

bool isQuitKey(const InputEvent& input) {
  const auto* key = std::get_if<std::string>(&input);
  return key != nullptr && (*key == "q" || *key == "Q");
}

}  // namespace

void waitForKey() {
  for (;;) {
    const InputEvent input = pollInput();
    if (std::holds_alternative<PastedText>(input)) {
      beep();  // a paste is no key: the wait goes on
      continue;
    }
    if (!isNothing(input)) return;
  }
}

void awaitKey() {
  for (;;) {
    InputEvent input = pollInput();
    if (isNothing(input)) continue;
    console.keys.push_front(std::move(input));
    return;
  }
}

void checkStopKey(std::size_t quitFrom) {
  // Often enough for a stop within a tenth of a second, seldom enough to cost the scan nothing.
  using Clock = std::chrono::steady_clock;
  constexpr auto stopKeyInterval = std::chrono::milliseconds(10);
  static Clock::time_point nextLook{};
  if (terminalActive()) {
    const Clock::time_point now = Clock::now();
    if (now < nextLook) return;
    nextLook = now + stopKeyInterval;
    receiveKeys(false);
  }
  if (!screenShown()) return;
  const auto stop = std::find_if(console.keys.begin(), console.keys.end(), isStopKey);
  if (stop != console.keys.end()) {
    console.keys.erase(stop);
    throw StopKeyTyped{};
  }
  if (quitFrom >= console.keys.size()) return;
  const auto from = console.keys.begin() + static_cast<std::ptrdiff_t>(quitFrom);
  const auto quit = std::find_if(from, console.keys.end(), isQuitKey);
  if (quit == console.keys.end()) return;
  console.keys.erase(quit);
  throw QuitKeyTyped{};
}

void clearKeyboard() { console.keys.clear(); }
