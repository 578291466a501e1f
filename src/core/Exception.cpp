#include "Exception.h"

#include <cstring>

std::string OSErrorMessage(int Code) {
  return "System Error.  Code: " + std::to_string(Code) + ".\n" + std::strerror(Code);
}

void RaiseOSError(int Code) {
  throw Exception(OSErrorMessage(Code));
}
