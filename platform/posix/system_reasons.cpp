/*
 * Turns an errno into strerror's text, copied before a later call can overwrite it.
 */
#include <cstring>

#include "platform/run_error.h"

std::string systemReason(int error) { return std::strerror(error); }
