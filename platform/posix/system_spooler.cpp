#include "platform/deadline.h"
#include "platform/posix/descriptor.h"
#include "platform/printer/printer.h"
#include "platform/printer/spooler.h"
#include "platform/run_error.h"

#ifdef VELMAR_SPOOLER
#include <cups/cups.h>
#include <dlfcn.h>
#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#endif

#ifndef VELMAR_SPOOLER

bool spoolerBuiltIn() { return false; }

std::string printThroughSpooler(const std::string& queue, std::string_view, std::string_view, int) {
  failSpoolerJob(errors::deviceUnavailable, PrinterFault::noSpooler, queue);
}

#else

namespace {

// The spooler library's functions the program calls, resolved together when the library is
// loaded; each is named and typed as the library declares it.
struct SpoolerLibrary {
  decltype(&::cupsDoRequest) cupsDoRequest;
  decltype(&::cupsEncryption) cupsEncryption;
  decltype(&::cupsFinishDocument) cupsFinishDocument;
  decltype(&::cupsGetDefault2) cupsGetDefault2;
  decltype(&::cupsLastError) cupsLastError;
  decltype(&::cupsServer) cupsServer;
  decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2;
  decltype(&::cupsStartDocument) cupsStartDocument;
  decltype(&::cupsUser) cupsUser;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData;
  decltype(&::httpAddrFreeList) httpAddrFreeList;
  decltype(&::httpAssembleURIf) httpAssembleURIf;
  decltype(&::httpClose) httpClose;
  decltype(&::httpConnect2) httpConnect2;
  decltype(&::httpEncryption) httpEncryption;
  decltype(&::httpError) httpError;
  decltype(&::httpSetTimeout) httpSetTimeout;
  decltype(&::ippAddInteger) ippAddInteger;
  decltype(&::ippAddString) ippAddString;
  decltype(&::ippDelete) ippDelete;
  decltype(&::ippFindAttribute) ippFindAttribute;
  decltype(&::ippGetInteger) ippGetInteger;
  decltype(&::ippNewRequest) ippNewRequest;
  decltype(&::ippPort) ippPort;
};

// clang-format off
// Job options for the spooler's text filter, in points (1/72 inch) and characters per inch: a
// margin of half an inch on every side, and a pitch at which 80 columns fit between the margins
// of A4 and Letter alike. A raw queue passes the text on untouched.
struct JobOption {
  const char* name;  int value;
};
constexpr JobOption jobOptions[] = {
    {"page-left",      36},
    {"page-right",     36},
    {"page-top",       36},
    {"page-bottom",    36},
    {"cpi",            12},
};
// clang-format on

// The spooler's library once loaded; until then (and while it cannot be) every function is null.
SpoolerLibrary cups;

// Loads `spoolerLibrary` and resolves every function above into `cups`, once: after that it
// returns true at once. False when the file cannot be loaded or lacks one of the functions; the
// next printout tries again. Loaded rather than linked, so that only printing to a queue pays
// for the library and the many it brings with it.
bool loadSpoolerLibrary() {
  if (cups.httpConnect2) return true;
  void* library = ::dlopen(spoolerLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  SpoolerLibrary found{};
  bool complete = true;
  const auto resolve = [&](auto& function, const char* name) {
    using Function = std::remove_reference_t<decltype(function)>;
    function = reinterpret_cast<Function>(::dlsym(library, name));
    complete = complete && function;
  };
#define VELMAR_RESOLVE(name) resolve(found.name, #name)
  VELMAR_RESOLVE(cupsDoRequest);
  VELMAR_RESOLVE(cupsEncryption);
  VELMAR_RESOLVE(cupsFinishDocument);
  VELMAR_RESOLVE(cupsGetDefault2);
  VELMAR_RESOLVE(cupsLastError);
  VELMAR_RESOLVE(cupsServer);
  VELMAR_RESOLVE(cupsSetPasswordCB2);
  VELMAR_RESOLVE(cupsStartDocument);
  VELMAR_RESOLVE(cupsUser);
  VELMAR_RESOLVE(cupsWriteRequestData);
  VELMAR_RESOLVE(httpAddrFreeList);
  VELMAR_RESOLVE(httpAssembleURIf);
  VELMAR_RESOLVE(httpClose);
  VELMAR_RESOLVE(httpConnect2);
  VELMAR_RESOLVE(httpEncryption);
  VELMAR_RESOLVE(httpError);
  VELMAR_RESOLVE(httpSetTimeout);
  VELMAR_RESOLVE(ippAddInteger);
  VELMAR_RESOLVE(ippAddString);
  VELMAR_RESOLVE(ippDelete);
  VELMAR_RESOLVE(ippFindAttribute);
  VELMAR_RESOLVE(ippGetInteger);
  VELMAR_RESOLVE(ippNewRequest);
  VELMAR_RESOLVE(ippPort);
#undef VELMAR_RESOLVE
  if (!complete) {
    ::dlclose(library);
    return false;
  }
  // Kept loaded to the end: the library's own state lives as long as the program.
  cups = found;
  return true;
}

// The end of the job's one deadline; the connection's timeout callback gives up there.
Deadline jobDeadline;

// How often a wait on the connection stops to look at the deadline, in seconds.
constexpr double deadlineCheckSeconds = 0.05;

// The connection's timeout callback: keep waiting until the deadline, then give up.
int keepWaiting(http_t*, void*) { return millisecondsLeft(jobDeadline) > 0 ? 1 : 0; }

// The password callback: answers nothing, so the library never asks on the terminal and a
// queue that wants a password refuses the job.
const char* answerNothing(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The queue the job under way goes to; empty while the default destination is not yet known.
std::string jobQueue;

// Raises a printer failure of the job under way (see failSpoolerJob).
[[noreturn]] void fail(int16_t errorCode, PrinterFault fault) {
  failSpoolerJob(errorCode, fault, jobQueue);
}

// The job under way: its number once the spooler made it (0 before), and whether the spooler has
// its whole document, so that only cancelling it can keep it from printing.
int jobNumber = 0;
bool documentWhole = false;

// How long the cancelling of a job that missed its deadline may take before the printout says the
// job may still print.
constexpr int cancelWaitMilliseconds = 1000;

bool cancelJob(int job);

// Raises the failure of a job that missed its deadline (24), cancelled first where the spooler
// made it: a job without its whole document never prints, one with it may where the spooler does
// not answer the cancelling.
[[noreturn]] void failLate() {
  const bool whole = documentWhole;
  const int job = jobNumber;
  jobNumber = 0;
  documentWhole = false;
  if (job != 0 && !cancelJob(job) && whole)
    fail(errors::printerNotReady, PrinterFault::jobMayPrint);
  fail(errors::printerNotReady, PrinterFault::jobCancelled);
}

// A host name looked up on a thread of its own, so that the printout can stop waiting for it at
// the deadline (the C library's lookup waits as long as the resolver does). Whichever of the two
// lets go last frees it; a lookup given up on frees its answer when it comes.
struct HostLookup {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  bool abandoned = false;
  int status = 0;
  addrinfo* found = nullptr;
  std::string host;
  std::string service;
};

void lookUp(const std::shared_ptr<HostLookup>& lookup) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(lookup->host.c_str(), lookup->service.c_str(), &hints, &found);
  const std::lock_guard<std::mutex> lock(lookup->mutex);
  if (lookup->abandoned) {
    if (status == 0) ::freeaddrinfo(found);
    return;
  }
  lookup->status = status;
  lookup->found = found;
  lookup->done = true;
  lookup->answered.notify_one();
}

// The addresses of the spooler's host, looked up within the deadline. Null for a local socket
// path, which needs no lookup. Raises 24 when the lookup does not answer in time and 68 when the
// host has no address.
http_addrlist_t* addressesOf(const char* host, int port) {
  if (host[0] == '/') return nullptr;
  auto lookup = std::make_shared<HostLookup>();
  lookup->host = host;
  lookup->service = std::to_string(port);
  // The thread takes no signals: the handlers are the main thread's.
  sigset_t allSignals, previous;
  sigfillset(&allSignals);
  ::pthread_sigmask(SIG_SETMASK, &allSignals, &previous);
  bool started = true;
  try {
    std::thread(lookUp, lookup).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!started) fail(errors::deviceUnavailable, PrinterFault::noSpooler);
  std::unique_lock<std::mutex> lock(lookup->mutex);
  if (!lookup->answered.wait_until(lock, jobDeadline, [&] { return lookup->done; })) {
    lookup->abandoned = true;
    failLate();
  }
  addrinfo* found = lookup->found;
  if (lookup->status != 0) fail(errors::deviceUnavailable, PrinterFault::noSpooler);
  // The library's own list, which httpConnect2 copies and httpAddrFreeList frees with free().
  http_addrlist_t* first = nullptr;
  http_addrlist_t** next = &first;
  for (const addrinfo* address = found; address; address = address->ai_next) {
    if (address->ai_addrlen > sizeof(http_addr_t)) continue;
    auto* entry = static_cast<http_addrlist_t*>(std::calloc(1, sizeof(http_addrlist_t)));
    if (!entry) break;
    std::memcpy(&entry->addr, address->ai_addr, address->ai_addrlen);
    *next = entry;
    next = &entry->next;
  }
  ::freeaddrinfo(found);
  if (!first) fail(errors::deviceUnavailable, PrinterFault::noSpooler);
  return first;
}

// A connection of our own to the spooler, with the deadline's timeout callback. Raises 68 when
// nothing answers there, 24 when the connection is not made in time.
http_t* connectToSpooler() {
  const char* server = cups.cupsServer();
  const int port = cups.ippPort();
  http_addrlist_t* addresses = addressesOf(server, port);
  http_t* http = cups.httpConnect2(server, port, addresses, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                                   1, millisecondsLeft(jobDeadline), nullptr);
  cups.httpAddrFreeList(addresses);
  if (!http) {
    if (millisecondsLeft(jobDeadline) == 0) failLate();
    fail(errors::deviceUnavailable, PrinterFault::noSpooler);
  }
  cups.httpSetTimeout(http, deadlineCheckSeconds, keepWaiting, nullptr);
  const http_encryption_t encryption = cups.cupsEncryption();
  if (encryption != HTTP_ENCRYPTION_IF_REQUESTED) cups.httpEncryption(http, encryption);
  return http;
}

// Raises the failure of a request: the deadline passed (24), the connection broke (24), or the
// spooler's own refusal (57), told apart by its status.
[[noreturn]] void failRequest(http_t* http) {
  if (millisecondsLeft(jobDeadline) == 0) failLate();
  if (cups.httpError(http) != 0) fail(errors::printerNotReady, PrinterFault::connectionLost);
  switch (cups.cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_FOUND: fail(errors::deviceIoError, PrinterFault::noQueue);
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      fail(errors::deviceIoError, PrinterFault::wantsPassword);
    default: fail(errors::deviceIoError, PrinterFault::refused);
  }
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The default destination, looked for where the library looks: LPDEST, PRINTER (but not "lp"),
// the user's lpoptions, the system's lpoptions, and last the spooler's own default, asked over
// `http`. Empty when none is set. (The library's own lookup would also browse the network over
// a connection without our deadline.)
std::string defaultQueue(http_t* http) {
  if (const char* name = std::getenv("LPDEST")) return name;
  if (const char* name = std::getenv("PRINTER"); name && std::strcmp(name, "lp") != 0) return name;
  std::string found;
  if (const char* home = std::getenv("HOME"); home && ::getuid() != 0)
    found = lpoptionsDefault(fileText(std::string(home) + "/.cups/lpoptions"));
  if (found.empty()) {
    const char* root = std::getenv("CUPS_SERVERROOT");
    found = lpoptionsDefault(fileText(std::string(root ? root : systemSpoolerRoot) + "/lpoptions"));
  }
  if (!found.empty()) return found;
  if (const char* name = cups.cupsGetDefault2(http)) return name;
  if (cups.cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) failRequest(http);
  return {};
}

// Creates an empty job on `queue` and returns its number. Done with a request of our own: the
// library's cupsCreateJob first looks the queue up, and for an unknown one browses the network.
int createJob(http_t* http, const std::string& queue, const std::string& title) {
  char uri[HTTP_MAX_URI];
  if (cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                            cups.ippPort(), "/printers/%s", queue.c_str()) < HTTP_URI_STATUS_OK)
    fail(errors::deviceIoError, PrinterFault::noQueue);
  ipp_t* request = cups.ippNewRequest(IPP_OP_CREATE_JOB);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  for (const JobOption& option : jobOptions)
    cups.ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, option.name, option.value);
  ipp_t* response = cups.cupsDoRequest(http, request, ("/printers/" + queue).c_str());
  ipp_attribute_t* id = cups.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
  const int job =
      cups.cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE && id ? cups.ippGetInteger(id, 0) : 0;
  cups.ippDelete(response);
  if (job == 0) failRequest(http);
  jobNumber = job;
  return job;
}

// Asks the spooler, on a connection of its own and within cancelWaitMilliseconds, to cancel
// `job` of the queue under way; true when it answered that it did.
bool cancelJob(int job) {
  jobDeadline = deadlineIn(cancelWaitMilliseconds);
  try {
    const std::unique_ptr<http_t, decltype(cups.httpClose)> http(connectToSpooler(),
                                                                 cups.httpClose);
    char uri[HTTP_MAX_URI];
    if (cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                              cups.ippPort(), "/printers/%s",
                              jobQueue.c_str()) < HTTP_URI_STATUS_OK)
      return false;
    ipp_t* request = cups.ippNewRequest(IPP_OP_CANCEL_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                      cups.cupsUser());
    cups.ippDelete(cups.cupsDoRequest(http.get(), request, "/jobs/"));
    return millisecondsLeft(jobDeadline) > 0 &&
           cups.cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
  } catch (const RunError&) {
    return false;  // no spooler answered in time
  }
}

// Streams `text` into `job` as its one document and waits for the spooler to accept it.
void sendDocument(http_t* http, const std::string& queue, int job, const std::string& title,
                  const std::string& text) {
  if (cups.cupsStartDocument(http, queue.c_str(), job, title.c_str(), CUPS_FORMAT_TEXT, 1) !=
          HTTP_STATUS_CONTINUE ||
      cups.cupsWriteRequestData(http, text.data(), text.size()) != HTTP_STATUS_CONTINUE) {
    cups.cupsFinishDocument(http, queue.c_str());
    failRequest(http);
  }
  documentWhole = true;
  if (cups.cupsFinishDocument(http, queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
    failRequest(http);
}

}  // namespace

bool spoolerBuiltIn() { return true; }

std::string printThroughSpooler(const std::string& queue, std::string_view imageName,
                                std::string_view printout, int waitMilliseconds) {
  jobDeadline = deadlineIn(waitMilliseconds);
  jobQueue = queue;
  jobNumber = 0;
  documentWhole = false;
  if (!loadSpoolerLibrary()) fail(errors::deviceUnavailable, PrinterFault::noLibrary);
  // A spooler that goes away mid-job must fail the write, not end the program.
  setBrokenPipeEnds(false);
  cups.cupsSetPasswordCB2(answerNothing, nullptr);
  if (!queue.empty() && !isQueueName(queue)) fail(errors::deviceIoError, PrinterFault::noQueue);

  const std::unique_ptr<http_t, decltype(cups.httpClose)> http(connectToSpooler(), cups.httpClose);
  if (queue.empty()) {
    const std::string found = defaultQueue(http.get());
    if (found.empty()) fail(errors::deviceUnavailable, PrinterFault::noDefaultQueue);
    jobQueue = found;
    if (!isQueueName(found)) fail(errors::deviceIoError, PrinterFault::noQueue);
  }
  const std::string name = jobQueue;
  const std::string title = jobTitle(imageName);
  sendDocument(http.get(), name, createJob(http.get(), name, title), title, spoolerText(printout));
  return name;
}

#endif
