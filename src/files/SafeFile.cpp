#include "SafeFile.h"

#include "Exception.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Counts the bytes Write gives, so that their space can be reserved before writing in place.
class TCountingOutput : public TBmpOutput {
public:
  void Write(const void*, std::size_t Count) override { Bytes += Count; }
  std::uint64_t Bytes = 0;
};

using TAttributes = std::map<std::string, std::string>;

// Every extended attribute of the file at Path, or of Fd when Path is null; false when one of
// them cannot be read.
bool ReadAttributes(const char* Path, int Fd, TAttributes& Attributes) {
  const auto List = [&](char* Buffer, std::size_t Size) {
    return Path ? ::listxattr(Path, Buffer, Size) : ::flistxattr(Fd, Buffer, Size);
  };
  const auto Get = [&](const char* Name, void* Buffer, std::size_t Size) {
    return Path ? ::getxattr(Path, Name, Buffer, Size) : ::fgetxattr(Fd, Name, Buffer, Size);
  };
  ssize_t Length = List(nullptr, 0);
  if (Length < 0)
    return errno == ENOTSUP; // a file system without attributes gives none
  std::vector<char> Names(std::size_t(Length) + 1);
  Length = List(Names.data(), Names.size() - 1);
  if (Length < 0)
    return false;
  for (const char* Name = Names.data(); Name < Names.data() + Length;
       Name += std::strlen(Name) + 1) {
    ssize_t Size = Get(Name, nullptr, 0);
    if (Size < 0)
      return false;
    std::string Value(std::size_t(Size), '\0');
    Size = Get(Name, Value.data(), Value.size());
    if (Size < 0)
      return false;
    Value.resize(std::size_t(Size));
    Attributes[Name] = std::move(Value);
  }
  return true;
}

// Gives the new file Fd the owner, group, mode and attributes of Existing; false when one of them
// cannot be had, as for someone else's file.
bool TakeOver(int Fd, const struct stat& Existing, const TAttributes& Attributes) {
  // The owner goes first: changing it clears the set-id bits and file capabilities.
  if (::fchown(Fd, Existing.st_uid, Existing.st_gid) != 0)
    return false;
  TAttributes Inherited;
  if (!ReadAttributes(nullptr, Fd, Inherited))
    return false;
  // What the folder handed down (a default ACL) goes before the mode, which an ACL would mask.
  for (const auto& [Name, Value] : Inherited)
    if (!Attributes.count(Name) && ::fremovexattr(Fd, Name.c_str()) != 0)
      return false;
  if (::fchmod(Fd, Existing.st_mode & 07777) != 0)
    return false;
  for (const auto& [Name, Value] : Attributes) {
    const auto Had = Inherited.find(Name);
    if ((Had == Inherited.end() || Had->second != Value) &&
        ::fsetxattr(Fd, Name.c_str(), Value.data(), Value.size(), 0) != 0)
      return false;
  }
  return true;
}

// Writes over the file itself, which keeps everything it has but the bytes.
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
  struct stat Status {};
  if (::fstat(Fd, &Status) != 0)
    throw Exception(BmpMessage::WriteError);
  const bool Regular = S_ISREG(Status.st_mode);
  TCountingOutput Counter;
  if (Regular) {
    Write(Counter);
    // A full disk fails here, before the first old byte is overwritten.
    if (Counter.Bytes > 0 && ::posix_fallocate(Fd, 0, off_t(Counter.Bytes)) != 0) {
      // A reservation that failed half way may have lengthened the file.
      if (::ftruncate(Fd, Status.st_size) != 0) {
        // Nothing more can be done here; the old bytes themselves were never touched.
      }
      throw Exception(BmpMessage::WriteError);
    }
  }
  TFileOutput Output(Fd);
  Write(Output);
  if (Regular && (::ftruncate(Fd, off_t(Counter.Bytes)) != 0 || ::fsync(Fd) != 0))
    throw Exception(BmpMessage::WriteError);
  if (!File.Close())
    throw Exception(BmpMessage::WriteError);
}

// Writes Target anew beside it and renames it over; false, with nothing written, when the new
// file could not be made to stand in for the existing one.
bool WriteAndRename(const std::string& FileName, const std::string& Target, bool Exists,
                    const struct stat& Existing, const TAttributes& Attributes,
                    const std::function<void(TBmpOutput&)>& Write) {
  const std::string Directory = DirectoryOf(Target);
  const std::string Stem = Target.substr(Directory.size(), MaxTempStem);
  std::string Template = Directory + "." + Stem + ".XXXXXX";
  const int Fd = ::mkostemp(Template.data(), O_CLOEXEC);
  if (Fd < 0) {
    if (Exists)
      return false;
    CannotCreate(FileName);
  }
  TWrittenFile Temp(Fd, Template);

  // mkstemp makes the file 0600.
  if (!Exists)
    ::fchmod(Fd, 0666 & ~CurrentUmask());
  else if (!TakeOver(Fd, Existing, Attributes))
    return false;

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
  return true;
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

  // A device, a pipe or a file with other names cannot be stood in for by a new file.
  TAttributes Attributes;
  const bool Renamable = !Exists || (S_ISREG(Existing.st_mode) && Existing.st_nlink == 1 &&
                                     ReadAttributes(Target.c_str(), -1, Attributes));
  if (!Renamable || !WriteAndRename(FileName, Target, Exists, Existing, Attributes, Write))
    WriteInPlace(FileName, Target, Write);
}
