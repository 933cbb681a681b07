// A library the end-to-end tests preload (LD_PRELOAD) into the program to make the system's calls
// fail at chosen points: writes to and reads from the terminal, poll on it, tcsetattr, and
// allocation. Linux with glibc only.
//
// VELMAR_FAULTS holds rules, separated by blanks: CALL:FROM[-[TO]]:RESULT. CALL is one of
//   write      a write to a terminal          RESULT an errno name, or 0 (nothing written)
//   read       a read from a terminal         RESULT an errno name, or 0 (nothing read)
//   poll       a poll watching a terminal's input, RESULT readable: it says input waits at once
//   tcsetattr  any                            RESULT an errno name
//   malloc     malloc, calloc and realloc     RESULT an errno name (the call gives null)
// FROM and TO count the calls of that kind from 1; "3" is the third alone, "3-5" the third to the
// fifth, "3-" the third and every one after it. Counting begins once the faults are armed: at the
// start, or with VELMAR_FAULTS_ARM naming a file, once that file exists (so a test can let the
// program start and then arm them), or with "open:TEXT", once a file whose path holds TEXT is
// opened. With VELMAR_FAULTS_COUNTS naming a file, the counts of each kind are written there when
// the program exits, for a test to choose its points from.

// The C library's checked forms of read and poll are inline definitions of their own names.
#undef _FORTIFY_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {

enum Kind { writeCall, readCall, pollCall, tcsetattrCall, mallocCall, kinds };
constexpr const char* kindNames[kinds] = {"write", "read", "poll", "tcsetattr", "malloc"};

struct Rule {
  Kind kind;
  long from, to;  // to < 0: no end
  int error;      // the errno; 0 for a result of 0 (or readable, for poll)
};

constexpr int mostRules = 16;
Rule rules[mostRules];
int ruleCount = 0;
bool wanted[kinds] = {};
long counts[kinds] = {};
char armPath[4096] = {};
bool armedByOpening = false;  // armPath is TEXT of "open:TEXT"
bool armed = true;
char countsPath[4096] = {};

struct ErrorName {
  const char* name;
  int value;
};
constexpr ErrorName errorNames[] = {
    {"EIO", EIO},       {"ENOSPC", ENOSPC},   {"ENOMEM", ENOMEM}, {"EINTR", EINTR},
    {"EAGAIN", EAGAIN}, {"EBADF", EBADF},     {"EPIPE", EPIPE},   {"ENXIO", ENXIO},
    {"EINVAL", EINVAL}, {"ENOBUFS", ENOBUFS}, {"EPERM", EPERM},   {"EACCES", EACCES},
};

bool parseError(const char* text, size_t length, int& error) {
  if (length == 1 && text[0] == '0') return (error = 0), true;
  if (length == 8 && strncmp(text, "readable", 8) == 0) return (error = 0), true;
  for (const ErrorName& entry : errorNames)
    if (strlen(entry.name) == length && strncmp(entry.name, text, length) == 0)
      return (error = entry.value), true;
  return false;
}

// One rule from `text` up to `end`; false (and nothing kept) for one it cannot read.
bool parseRule(const char* text, const char* end, Rule& rule) {
  const char* colon = static_cast<const char*>(memchr(text, ':', static_cast<size_t>(end - text)));
  if (!colon) return false;
  int kind = 0;
  while (kind < kinds && (strlen(kindNames[kind]) != static_cast<size_t>(colon - text) ||
                          strncmp(kindNames[kind], text, static_cast<size_t>(colon - text)) != 0))
    ++kind;
  if (kind == kinds) return false;
  rule.kind = static_cast<Kind>(kind);
  char* after = nullptr;
  rule.from = strtol(colon + 1, &after, 10);
  rule.to = rule.from;
  if (*after == '-') {
    rule.to = -1;
    if (after[1] >= '0' && after[1] <= '9')
      rule.to = strtol(after + 1, &after, 10);
    else
      ++after;
  }
  if (*after != ':' || rule.from < 1) return false;
  return parseError(after + 1, static_cast<size_t>(end - after - 1), rule.error);
}

__attribute__((constructor)) void readRules() {
  const char* text = getenv("VELMAR_FAULTS");
  while (text && *text && ruleCount < mostRules) {
    while (*text == ' ') ++text;
    const char* end = text;
    while (*end && *end != ' ') ++end;
    if (end > text && parseRule(text, end, rules[ruleCount])) {
      wanted[rules[ruleCount].kind] = true;
      ++ruleCount;
    }
    text = end;
  }
  if (const char* arm = getenv("VELMAR_FAULTS_ARM")) {
    armedByOpening = strncmp(arm, "open:", 5) == 0;
    strncpy(armPath, arm + (armedByOpening ? 5 : 0), sizeof armPath - 1);
    armed = false;
  }
  if (const char* counts = getenv("VELMAR_FAULTS_COUNTS"))
    strncpy(countsPath, counts, sizeof countsPath - 1);
}

__attribute__((destructor)) void writeCounts() {
  if (countsPath[0] == '\0') return;
  if (FILE* out = fopen(countsPath, "w")) {
    for (int kind = 0; kind < kinds; ++kind)
      fprintf(out, "%s %ld\n", kindNames[kind], counts[kind]);
    fclose(out);
  }
}

// Arms the faults when `path` is what they wait to be opened.
void noteOpening(const char* path) {
  if (!armed && armedByOpening && path && strstr(path, armPath)) armed = true;
}

// The rule that fails this call of `kind`, counted now; null for a call that goes through.
const Rule* faultFor(Kind kind) {
  if (!wanted[kind] && countsPath[0] == '\0') return nullptr;
  if (!armed) {
    if (armedByOpening || access(armPath, F_OK) != 0) return nullptr;
    armed = true;
  }
  const long count = __atomic_add_fetch(&counts[kind], 1, __ATOMIC_RELAXED);
  for (int i = 0; i < ruleCount; ++i) {
    const Rule& rule = rules[i];
    if (rule.kind == kind && count >= rule.from && (rule.to < 0 || count <= rule.to)) return &rule;
  }
  return nullptr;
}

// What an opening the program made gives, `path` noted once opened: the openings may arm the
// faults.
int noted(int opened, const char* path) {
  if (opened >= 0) noteOpening(path);
  return opened;
}

// Whether this call of `kind` on `descriptor` fails, as a rule says for a terminal's; its result
// is then in `result`: 0, or -1 with errno set.
bool terminalCallFails(Kind kind, int descriptor, ssize_t& result) {
  if ((!wanted[kind] && countsPath[0] == '\0') || !isatty(descriptor)) return false;
  const Rule* rule = faultFor(kind);
  if (rule == nullptr) return false;
  errno = rule->error;
  result = rule->error == 0 ? 0 : -1;
  return true;
}

// Whether this allocation fails, with errno set as its rule says.
bool allocationFails() {
  const Rule* rule = faultFor(mallocCall);
  if (rule != nullptr) errno = rule->error;
  return rule != nullptr;
}

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// The mode an opening passes after its flags, where they create a file.
#define MODE_AFTER(flags)                                           \
  va_list rest;                                                     \
  va_start(rest, flags);                                            \
  const mode_t mode = (flags & O_CREAT) ? va_arg(rest, mode_t) : 0; \
  va_end(rest)

int open(const char* path, int flags, ...) {
  static auto next = real<int (*)(const char*, int, ...)>("open");
  MODE_AFTER(flags);
  return noted(next(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
  static auto next = real<int (*)(const char*, int, ...)>("open64");
  MODE_AFTER(flags);
  return noted(next(path, flags, mode), path);
}

int openat(int directory, const char* path, int flags, ...) {
  static auto next = real<int (*)(int, const char*, int, ...)>("openat");
  MODE_AFTER(flags);
  return noted(next(directory, path, flags, mode), path);
}

int openat64(int directory, const char* path, int flags, ...) {
  static auto next = real<int (*)(int, const char*, int, ...)>("openat64");
  MODE_AFTER(flags);
  return noted(next(directory, path, flags, mode), path);
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
  static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  ssize_t result = 0;
  return terminalCallFails(writeCall, descriptor, result) ? result : next(descriptor, bytes, count);
}

ssize_t read(int descriptor, void* bytes, size_t count) {
  static auto next = real<ssize_t (*)(int, void*, size_t)>("read");
  ssize_t result = 0;
  return terminalCallFails(readCall, descriptor, result) ? result : next(descriptor, bytes, count);
}

int poll(struct pollfd* watched, nfds_t count, int milliseconds) {
  static auto next = real<int (*)(struct pollfd*, nfds_t, int)>("poll");
  if (wanted[pollCall] || countsPath[0]) {
    nfds_t input = count;
    for (nfds_t i = 0; i < count; ++i)
      if (watched[i].fd >= 0 && (watched[i].events & POLLIN) && isatty(watched[i].fd)) input = i;
    if (input < count && faultFor(pollCall)) {
      for (nfds_t i = 0; i < count; ++i) watched[i].revents = i == input ? POLLIN : 0;
      return 1;
    }
  }
  return next(watched, count, milliseconds);
}

int tcsetattr(int descriptor, int when, const struct termios* modes) {
  static auto next = real<int (*)(int, int, const struct termios*)>("tcsetattr");
  if (const Rule* rule = faultFor(tcsetattrCall)) {
    errno = rule->error;
    return -1;
  }
  return next(descriptor, when, modes);
}

void* malloc(size_t size) { return allocationFails() ? nullptr : __libc_malloc(size); }

void* calloc(size_t count, size_t size) {
  return allocationFails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  if ((pointer != nullptr || size != 0) && allocationFails()) return nullptr;
  return __libc_realloc(pointer, size);
}

}  // extern "C"
