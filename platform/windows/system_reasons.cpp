#include <cerrno>
#include <cstring>

#include "platform/run_error.h"

std::string systemReason(int error) {
  // A sharing violation (errnoOf): the file is open in a program that shares it with nobody.
  if (error == EBUSY) return "In use by another program";
  return std::strerror(error);
}
