#include "Exception.h"

#include <cstring>

void RaiseLastOSError(int Code) {
  throw Exception("System Error.  Code: " + std::to_string(Code) + ".\n" + std::strerror(Code));
}
