#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console/keys.h"

// The keyboard and the mouse: the console's queue of input events (console.keys), which the
// terminal fills as bytes come, and the operations that take from it. Without a started terminal
// the queue is all there is, which is how the tests feed keys.

// The oldest waiting key or mouse event, or the empty key text. With a terminal and nothing
// waiting it first sleeps until something happens: typing, a resize, a resume (or does a step of
// the idle work). Raises
// InputClosed (platform/program_end.h) when nothing can come again.
InputEvent pollInput();
// Work that goes on between keys (the catalog's count of its records): while it is set and no
// input waits, pollInput does a step of it in place of sleeping, and gives the empty key; a step
// that returns false was the last.
inline bool (*idleWork)() = nullptr;

// pollInput for a screen: Ctrl+L draws the screen again and Ctrl+Z stops the program as a job,
// on every screen alike, and both then give the empty key. (A field keeps their meaning there.)
InputEvent pollScreenInput();
// The oldest waiting key, as pollInput, but mouse events and pastes are taken and dropped. A key
// is one character, or code 0 and a scan code.
std::string pollKey();
// Waits until a key or mouse event comes and drops it; a paste meanwhile is dropped with a beep.
void waitForKey();
// Waits until a key or mouse event comes and leaves it waiting, for the next poll.
void awaitKey();

// How many input events pollInput has handed on, steps of the idle work counted as one each: work
// that reads between two keys counts its time from the last.
inline uint64_t inputEventsTaken = 0;

// Raised by checkStopKey: Esc or Ctrl+C was typed to stop the work in progress.
struct StopKeyTyped {};
// Raised by checkStopKey: Q or q was typed to end the program while work went on.
struct QuitKeyTyped {};
// A checkStopKey that takes no Q as a quit.
inline constexpr std::size_t noQuitKeys = SIZE_MAX;
// Takes the keys typed so far without waiting (from the terminal at most every 10 ms) and raises
// StopKeyTyped when Esc or Ctrl+C waits among them, dropping that key, or QuitKeyTyped when a Q
// or q does from the `quitFrom`th key waiting on (those typed while the work showed it goes on);
// the other keys stay waiting in order. While the too-small notice shows, keys wait.
void checkStopKey(std::size_t quitFrom = noQuitKeys);
// Drops every key and mouse event waiting.
void clearKeyboard();
