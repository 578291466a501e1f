/*
 * Turns system error codes into thrown exceptions, out-of-memory among them.
 */
#include "Exception.h"

void RaiseOSError(int Code) {
  throw Exception(OSErrorMessage(Code));
}

std::string OutOfMemoryMessage() {
  return OSErrorMessage(OutOfMemoryCode());
}

void RaiseOutOfMemory() {
  RaiseOSError(OutOfMemoryCode());
}
