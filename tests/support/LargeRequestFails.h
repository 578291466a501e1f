#pragma once

// Linking this makes the program's requests for memory go through one allocator of the tests',
// so that a test can make one request fail where the program would meet an allocation that cannot
// be had.

#include <cstddef>

// While it lives, the next request of this thread for LargeRequest bytes or more cannot be had;
// only that one fails, so that the error box can still be made.
class TLargeRequestFails {
public:
  static constexpr std::size_t LargeRequest = 100000;

  TLargeRequestFails();
  ~TLargeRequestFails();
  TLargeRequestFails(const TLargeRequestFails&) = delete;
  TLargeRequestFails& operator=(const TLargeRequestFails&) = delete;
  bool Failed() const;
};
