#include "BmpStream.h"

#include "Exception.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One system call moves at most this much, well under the kernel's own limit per call.
constexpr std::size_t MaxChunk = std::size_t(1) << 30;

} // namespace

TNamedFileInput::TNamedFileInput(const std::string& FileName) {
  // Non-blocking, so that a named pipe is refused rather than waited on.
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0)
    throw Exception("Cannot open file " + FileName);
  struct stat Status {};
  if (::fstat(Fd, &Status) != 0 || !S_ISREG(Status.st_mode)) {
    ::close(Fd);
    throw Exception("Cannot open file " + FileName);
  }
  FHandle = Fd;
  FSize = std::uint64_t(Status.st_size);
}

TNamedFileInput::~TNamedFileInput() {
  ::close(int(FHandle));
}

std::size_t TNamedFileInput::ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) {
  auto* Out = static_cast<std::uint8_t*>(Buffer);
  std::size_t Done = 0;
  while (Done < Count) {
    const ssize_t Got =
        ::pread(int(FHandle), Out + Done, std::min(Count - Done, MaxChunk), off_t(Position + Done));
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got < 0)
      throw Exception(BmpMessage::ReadError);
    if (Got == 0)
      break;
    Done += std::size_t(Got);
  }
  return Done;
}
