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
// A file's disk writes are started every this many bytes, each write moving at most this much.
constexpr std::size_t WritebackBytes = std::size_t(8) << 20;

} // namespace

std::size_t TFileInput::ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) {
  auto* Out = static_cast<std::uint8_t*>(Buffer);
  std::size_t Done = 0;
  while (Done < Count) {
    const ssize_t Got =
        ::pread(FDescriptor, Out + Done, std::min(Count - Done, MaxChunk), off_t(Position + Done));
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

TNamedFileInput::TNamedFileInput(const std::string& FileName) : FFile(Open(FileName)) {}

TNamedFileInput::~TNamedFileInput() {
  ::close(FFile.Descriptor());
}

TFileInput TNamedFileInput::Open(const std::string& FileName) {
  // Non-blocking, so that a named pipe is refused rather than waited on.
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0)
    throw Exception("Cannot open file " + FileName);
  struct stat Status {};
  if (::fstat(Fd, &Status) != 0 || !S_ISREG(Status.st_mode)) {
    ::close(Fd);
    throw Exception("Cannot open file " + FileName);
  }
  return TFileInput(Fd, std::uint64_t(Status.st_size));
}

void TFileOutput::Write(const void* Data, std::size_t Count) {
  const auto* From = static_cast<const std::uint8_t*>(Data);
  std::size_t Done = 0;
  while (Done < Count) {
    const ssize_t Put = ::write(FDescriptor, From + Done, std::min(Count - Done, WritebackBytes));
    if (Put < 0 && errno == EINTR)
      continue;
    if (Put <= 0)
      throw Exception(BmpMessage::WriteError);
    Done += std::size_t(Put);
    FWritten += std::uint64_t(Put);
    // Starting the disk early lets the final flush wait only for the last bytes; a pipe or a
    // device refuses it, which changes nothing.
    if (FWritten - FWrittenBack >= WritebackBytes) {
      ::sync_file_range(FDescriptor, off_t(FWrittenBack), off_t(FWritten - FWrittenBack),
                        SYNC_FILE_RANGE_WRITE);
      FWrittenBack = FWritten;
    }
  }
}
