#include "SafeFile.h"

#include "Exception.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Links are followed at most this many times, like the kernel's own limit.
constexpr int MaxLinkHops = 40;
// The temporary name keeps this much of the target's name, so that it stays within NAME_MAX.
constexpr std::size_t MaxTempStem = 200;

[[noreturn]] void CannotCreate(const std::string& FileName) {
  throw Exception("Cannot create file " + FileName);
}

std::string DirectoryOf(const std::string& Path) {
  const auto Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

// The file that Path names once every symbolic link on its last component is followed.
bool ResolveLinks(std::string& Path) {
  for (int Hop = 0; Hop < MaxLinkHops; ++Hop) {
    struct stat Status {};
    if (::lstat(Path.c_str(), &Status) != 0 || !S_ISLNK(Status.st_mode))
      return true;
    std::vector<char> Target(PATH_MAX + 1);
    const ssize_t Length = ::readlink(Path.c_str(), Target.data(), Target.size() - 1);
    if (Length <= 0)
      return false;
    std::string Next(Target.data(), std::size_t(Length));
    Path = Next[0] == '/' ? Next : DirectoryOf(Path) + Next;
  }
  return false;
}

mode_t CurrentUmask() {
  // The program has one thread, so setting the mask back at once races with nothing.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  return Mask;
}

// A file being written; a temporary one is removed unless the rename took it.
class TWrittenFile {
public:
  TWrittenFile(int Descriptor, std::string Name)
      : FDescriptor(Descriptor), FName(std::move(Name)) {}
  TWrittenFile(const TWrittenFile&) = delete;
  TWrittenFile& operator=(const TWrittenFile&) = delete;
  ~TWrittenFile() {
    if (FDescriptor >= 0)
      ::close(FDescriptor);
    if (!FName.empty())
      ::unlink(FName.c_str());
  }
  int Descriptor() const { return FDescriptor; }
  const std::string& Name() const { return FName; }
  // Closes the file; a close that fails may have lost written data.
  bool Close() {
    const int Result = ::close(FDescriptor);
    FDescriptor = -1;
    return Result == 0;
  }
  void Keep() { FName.clear(); }

private:
  int FDescriptor;
  std::string FName;
};

// A device or a pipe cannot be replaced by a renamed file, so it is written in place.
void WriteInPlace(const std::string& FileName, const std::string& Target,
                  const std::function<void(TBmpOutput&)>& Write) {
  // A pipe without a reader is refused rather than waited on.
  const int Fd = ::open(Target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0 || ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    if (Fd >= 0)
      ::close(Fd);
    CannotCreate(FileName);
  }
  TWrittenFile File(Fd, std::string());
  TFileOutput Output(Fd);
  Write(Output);
  if (!File.Close())
    throw Exception(BmpMessage::WriteError);
}

} // namespace

void ReplaceFile(const std::string& FileName, const std::function<void(TBmpOutput&)>& Write) {
  std::string Target = FileName;
  if (!ResolveLinks(Target))
    CannotCreate(FileName);

  struct stat Existing {};
  const bool Exists = ::stat(Target.c_str(), &Existing) == 0;
  // A rename needs only the folder's permission; the file's own must allow writing it too.
  if (Exists && (S_ISDIR(Existing.st_mode) || ::access(Target.c_str(), W_OK) != 0))
    CannotCreate(FileName);
  if (Exists && !S_ISREG(Existing.st_mode)) {
    WriteInPlace(FileName, Target, Write);
    return;
  }

  const std::string Directory = DirectoryOf(Target);
  const std::string Stem = Target.substr(Directory.size(), MaxTempStem);
  std::string Template = Directory + "." + Stem + ".XXXXXX";
  const int Fd = ::mkostemp(Template.data(), O_CLOEXEC);
  if (Fd < 0)
    CannotCreate(FileName);
  TWrittenFile Temp(Fd, Template);

  // mkstemp makes the file 0600; give it the mode (and, where allowed, the owner) it replaces.
  if (Exists) {
    if (::fchown(Fd, Existing.st_uid, Existing.st_gid) != 0) {
      // Only the owner can be kept by a privileged process; the mode is kept all the same.
    }
    ::fchmod(Fd, Existing.st_mode & 07777);
  } else {
    ::fchmod(Fd, 0666 & ~CurrentUmask());
  }

  TFileOutput Output(Fd);
  Write(Output);
  if (::fsync(Fd) != 0 || !Temp.Close())
    throw Exception(BmpMessage::WriteError);
  if (::rename(Temp.Name().c_str(), Target.c_str()) != 0)
    CannotCreate(FileName);
  Temp.Keep();

  // The rename itself reaches the disk once the directory is flushed; a failure here loses
  // nothing that was there before.
  const int Dir = ::open(Directory.empty() ? "." : Directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (Dir >= 0) {
    ::fsync(Dir);
    ::close(Dir);
  }
}
