/*
 * Words errno values as messages and gives the one for exhausted memory.
 */
#include "Exception.h"

#include <cerrno>
#include <cstring>

std::string OSErrorMessage(int Code) {
  return "System Error.  Code: " + std::to_string(Code) + ".\n" + std::strerror(Code);
}

int OutOfMemoryCode() noexcept {
  return ENOMEM;
}
