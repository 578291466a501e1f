#pragma once

// A test that needs root (files given to other owners, other users' ids, a mount of its own)
// skips as an ordinary user and says why; CI runs as root, so there the same lack fails it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace TestSupport {

inline bool UnderCi() {
  const char* Ci = std::getenv("CI");
  return Ci && std::string_view(Ci) == "true";
}

} // namespace TestSupport

// In a test's body: returns from it, skipped or failed, unless it runs as root.
#define SKIP_UNLESS_ROOT(Why)                                                                     \
  do {                                                                                            \
    if (::geteuid() != 0) {                                                                       \
      if (TestSupport::UnderCi())                                                                 \
        GTEST_FAIL() << "needs root, which CI must give it: " << (Why);                           \
      GTEST_SKIP() << "needs root: " << (Why);                                                    \
    }                                                                                             \
  } while (false)
