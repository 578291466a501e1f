#include "SafeFile.h"

#include "Exception.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// A file's disk writes are started every this many bytes, each write moving at most this much.
constexpr std::size_t WritebackBytes = std::size_t(8) << 20;

// A file open for writing from its start; the descriptor stays the caller's. The disk starts
// writing what was written every few megabytes, so that a flush at the end waits for little.
class TFileOutput : public TBmpOutput {
public:
  explicit TFileOutput(int Descriptor) : FDescriptor(Descriptor) {}
  void Write(const void* Data, std::size_t Count) override;

private:
  int FDescriptor;
  std::uint64_t FWritten = 0;     // bytes written so far
  std::uint64_t FWrittenBack = 0; // of which the disk was asked to start on these
};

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

// The signals that end the program by default and that a person or a logout sends.
constexpr int CleanedSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The one temporary name a signal removes before the program ends; saves run one at a time.
enum TNoted : int { NothingNoted, Noting, Noted };
std::atomic<int> NoteState{NothingNoted};
char NotedName[PATH_MAX];
static_assert(std::atomic<int>::is_always_lock_free);

void RemoveNotedAndEnd(int Signal) {
  // Another thread may be between making the name and noting it; this one never is, since it
  // blocks these signals meanwhile.
  while (NoteState.load() == Noting) {
  }
  if (NoteState.load() == Noted)
    ::unlink(NotedName);
  ::signal(Signal, SIG_DFL);
  ::raise(Signal);
}

// Blocks the cleaned signals in this thread for its life, so that a name and its note change
// together.
class TSignalsHeld {
public:
  TSignalsHeld() {
    sigset_t Set;
    sigemptyset(&Set);
    for (const int Signal : CleanedSignals)
      sigaddset(&Set, Signal);
    pthread_sigmask(SIG_BLOCK, &Set, &FBefore);
  }
  ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &FBefore, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
  sigset_t FBefore;
};

// While it lives, a cleaned signal that would end the program removes the noted name first;
// a signal the program ignores or handles itself is left to it.
class TRemovedOnSignal {
public:
  TRemovedOnSignal() {
    struct sigaction Action {};
    Action.sa_handler = RemoveNotedAndEnd;
    sigfillset(&Action.sa_mask);
    for (std::size_t I = 0; I < std::size(CleanedSignals); ++I) {
      struct sigaction Before {};
      FInstalled[I] = ::sigaction(CleanedSignals[I], nullptr, &Before) == 0 &&
                      !(Before.sa_flags & SA_SIGINFO) && Before.sa_handler == SIG_DFL &&
                      ::sigaction(CleanedSignals[I], &Action, nullptr) == 0;
    }
  }
  ~TRemovedOnSignal() {
    Forget();
    for (std::size_t I = 0; I < std::size(CleanedSignals); ++I)
      if (FInstalled[I])
        ::signal(CleanedSignals[I], SIG_DFL);
  }
  TRemovedOnSignal(const TRemovedOnSignal&) = delete;
  TRemovedOnSignal& operator=(const TRemovedOnSignal&) = delete;

  // Runs Make, which gives whether it made a file at Name, and notes Name if it did; a signal in
  // between waits until the name is noted.
  template <typename TMake> bool Note(const std::string& Name, TMake Make) {
    if (Name.size() >= sizeof NotedName) {
      errno = ENAMETOOLONG;
      return false;
    }
    const TSignalsHeld Held;
    NoteState.store(Noting);
    const bool Made = Make();
    if (Made)
      std::memcpy(NotedName, Name.c_str(), Name.size() + 1);
    NoteState.store(Made ? Noted : NothingNoted);
    return Made;
  }
  // Runs Take, which takes the noted name away (a rename, an unlink), and forgets the name.
  template <typename TTake> auto Forget(TTake Take) {
    const TSignalsHeld Held;
    auto Result = Take();
    NoteState.store(NothingNoted);
    return Result;
  }
  void Forget() { NoteState.store(NothingNoted); }

private:
  bool FInstalled[std::size(CleanedSignals)] = {};
};

// A name beside Target that no file is likely to have: "." and Target's name, then six random
// letters or digits.
std::string TemporaryName(const std::string& Directory, const std::string& Target) {
  static constexpr char Letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char Random[6] = {};
  if (::getrandom(Random, sizeof Random, 0) != ssize_t(sizeof Random)) {
    // Without the kernel's randomness a clock still tells saves apart.
    const auto Clock = std::uint64_t(::time(nullptr)) ^ std::uint64_t(::getpid()) << 20 ^
                       std::uint64_t(reinterpret_cast<std::uintptr_t>(&Random));
    std::memcpy(Random, &Clock, sizeof Random);
  }
  std::string Name = Directory + "." + Target.substr(Directory.size(), MaxTempStem) + ".";
  for (const unsigned char Byte : Random)
    Name += Letters[Byte % (sizeof Letters - 1)];
  return Name;
}

// A descriptor closed with it.
class TOpenFile {
public:
  explicit TOpenFile(int Descriptor) : FDescriptor(Descriptor) {}
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  ~TOpenFile() {
    if (FDescriptor >= 0)
      ::close(FDescriptor);
  }
  // A close that fails may have lost written data.
  bool Close() {
    const int Result = ::close(FDescriptor);
    FDescriptor = -1;
    return Result == 0;
  }

private:
  int FDescriptor;
};

// A new file beside Target being written: unnamed until it is complete, where the file system
// allows, so that nothing of it is left if the program ends before; otherwise under a temporary
// name, which a failure and the cleaned signals remove. A kill leaves that name behind.
class TWrittenFile {
public:
  TWrittenFile(const std::string& Directory, const std::string& Target)
      : FDirectory(Directory), FTarget(Target) {
    FDescriptor =
        ::open(Directory.empty() ? "." : Directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Old kernels take O_TMPFILE for a folder to open (EISDIR); others say the file system
    // cannot (EOPNOTSUPP).
    if (FDescriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
      return;
    for (int Attempt = 0; Attempt < 100 && FDescriptor < 0; ++Attempt) {
      const std::string Name = TemporaryName(Directory, Target);
      FGuard.Note(Name, [&] {
        FDescriptor = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return FDescriptor >= 0;
      });
      if (FDescriptor >= 0)
        FName = Name;
      else if (errno != EEXIST)
        return;
    }
  }
  TWrittenFile(const TWrittenFile&) = delete;
  TWrittenFile& operator=(const TWrittenFile&) = delete;
  ~TWrittenFile() {
    if (FDescriptor >= 0)
      ::close(FDescriptor);
    if (!FName.empty())
      FGuard.Forget([&] { return ::unlink(FName.c_str()); });
  }
  int Descriptor() const { return FDescriptor; }

  // Flushes the complete file, names it if it has no name yet, and renames it over Target; the
  // target is left as it was when any step fails.
  void Replace(const std::string& FileName) {
    if (::fsync(FDescriptor) != 0)
      throw Exception(BmpMessage::WriteError);
    if (FName.empty())
      GiveName(FileName);
    // A close that fails may have lost written data.
    const int Closed = ::close(FDescriptor);
    FDescriptor = -1;
    if (Closed != 0)
      throw Exception(BmpMessage::WriteError);
    if (FGuard.Forget([&] {
          const bool Renamed = ::rename(FName.c_str(), FTarget.c_str()) == 0;
          if (Renamed)
            FName.clear();
          return Renamed;
        }))
      return;
    CannotCreate(FileName);
  }

private:
  void GiveName(const std::string& FileName) {
    const std::string Path = "/proc/self/fd/" + std::to_string(FDescriptor);
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
      const std::string Name = TemporaryName(FDirectory, FTarget);
      int Error = 0;
      // Naming by the descriptor itself needs a privilege; naming through /proc does not.
      if (FGuard.Note(Name, [&] {
            if (::linkat(FDescriptor, "", AT_FDCWD, Name.c_str(), AT_EMPTY_PATH) == 0 ||
                ::linkat(AT_FDCWD, Path.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0)
              return true;
            Error = errno;
            return false;
          })) {
        FName = Name;
        return;
      }
      if (Error != EEXIST)
        break;
    }
    CannotCreate(FileName);
  }

  std::string FDirectory;
  std::string FTarget;
  TRemovedOnSignal FGuard;
  int FDescriptor = -1;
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
  TOpenFile File(Fd);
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
  TWrittenFile Temp(Directory, Target);
  const int Fd = Temp.Descriptor();
  if (Fd < 0) {
    if (Exists)
      return false;
    CannotCreate(FileName);
  }

  // The new file is made 0600.
  if (!Exists)
    ::fchmod(Fd, 0666 & ~CurrentUmask());
  else if (!TakeOver(Fd, Existing, Attributes))
    return false;

  TFileOutput Output(Fd);
  Write(Output);
  Temp.Replace(FileName);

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
