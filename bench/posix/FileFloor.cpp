/*
 * Does the benchmarks' file work with plain POSIX calls: a unique folder, whole-file and head
 * reads, and a file written in sequence. ReadInto and Write loop because one call may move fewer
 * bytes than asked. A TPlainFile takes its writes first and FlushAndClose last, which leaves the
 * destructor nothing to close.
 */
#include "FileFloor.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace FileFloor {

std::string MakeFolder(const std::string& Prefix) {
  // mkdtemp replaces the six X's in place, so Template ends up holding the created folder's name.
  std::string Template = (std::filesystem::temp_directory_path() / (Prefix + "XXXXXX")).string();
  if (!::mkdtemp(Template.data()))
    std::abort();
  return Template;
}

void ReadInto(const std::string& Name, TPixelBuffer& Buffer) {
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat Status {};
  ::fstat(Fd, &Status);
  const auto Size = std::size_t(Status.st_size);
  Buffer.Allocate(Size);
  std::size_t Done = 0;
  while (Done < Size) {
    const ssize_t Got = ::read(Fd, Buffer.Data() + Done, Size - Done);
    if (Got <= 0)
      break;
    Done += std::size_t(Got);
  }
  ::close(Fd);
}

std::vector<std::uint8_t> ReadHead(const std::string& Name, std::size_t Count) {
  std::vector<std::uint8_t> Head(Count);
  const int In = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t Got = ::read(In, Head.data(), Count);
  ::close(In);
  // A failed read returns -1, which would turn into a huge size if cast directly.
  Head.resize(Got < 0 ? 0 : std::size_t(Got));
  return Head;
}

TPlainFile::TPlainFile(const std::string& Name) : FName(Name) {
  ::unlink(Name.c_str());
  FHandle = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

TPlainFile::~TPlainFile() {
  if (FHandle >= 0)
    ::close(int(FHandle));
}

bool TPlainFile::Write(const void* Data, std::size_t Count) {
  const auto* From = static_cast<const std::uint8_t*>(Data);
  for (std::size_t Done = 0; Done < Count;) {
    const ssize_t Put = ::write(int(FHandle), From + Done, Count - Done);
    if (Put <= 0)
      return false;
    Done += std::size_t(Put);
  }
  return true;
}

// The file's bytes, then the folder that names it.
bool TPlainFile::FlushAndClose() {
  const bool Flushed = ::fsync(int(FHandle)) == 0;
  const bool Closed = ::close(int(FHandle)) == 0;
  // Keeps the destructor from closing a number the system may have handed out again.
  FHandle = -1;
  const int Dir = ::open(std::filesystem::path(FName).parent_path().c_str(), O_RDONLY | O_CLOEXEC);
  ::fsync(Dir);
  ::close(Dir);
  return Flushed && Closed;
}

} // namespace FileFloor
