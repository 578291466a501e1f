/*
 * Replaces the global operator new and delete so that a test can have one large allocation fail on
 * its own thread. The constructor arms a per-thread flag, the next request that is large enough
 * clears it and throws std::bad_alloc, and Failed tells whether that happened.
 */
#include "LargeRequestFails.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool FailLargeRequest = false;
thread_local bool LargeRequestFailed = false;

void* Allocate(std::size_t Size) {
  if (FailLargeRequest && Size >= TLargeRequestFails::LargeRequest) {
    // Disarmed before the throw, so that what handles the failure can allocate again, even in
    // large pieces.
    FailLargeRequest = false;
    LargeRequestFailed = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which operator new must not, so zero asks for one byte.
  if (void* Memory = std::malloc(Size ? Size : 1))
    return Memory;
  throw std::bad_alloc();
}

} // namespace

TLargeRequestFails::TLargeRequestFails() {
  FailLargeRequest = true;
  LargeRequestFailed = false;
}

TLargeRequestFails::~TLargeRequestFails() {
  FailLargeRequest = false;
}

bool TLargeRequestFails::Failed() const {
  return LargeRequestFailed;
}

// The replaceable allocation functions: the test program that links this object uses them.
void* operator new(std::size_t Size) {
  return Allocate(Size);
}
void* operator new[](std::size_t Size) {
  return Allocate(Size);
}
void operator delete(void* Memory) noexcept {
  std::free(Memory);
}
void operator delete[](void* Memory) noexcept {
  std::free(Memory);
}
void operator delete(void* Memory, std::size_t) noexcept {
  std::free(Memory);
}
void operator delete[](void* Memory, std::size_t) noexcept {
  std::free(Memory);
}
