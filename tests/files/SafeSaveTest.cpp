// Saving keeps the file the user chose: a failed save leaves the old file byte for byte and no
// temporary file behind, and so does a save that a signal ends; a save keeps the file's links,
// owner, group, mode and attributes; the messages are the pinned ones.

#include "BmpTestSupport.h"
#include "BmpWriter.h"
#include "NeedsRoot.h"
#include "Picture.h"
#include "RefusedCalls.h"
#include "SafeFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace BmpTest;
namespace fs = std::filesystem;

class SafeSaveTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Template = ::testing::TempDir() + "save-XXXXXX";
    ASSERT_NE(::mkdtemp(Template.data()), nullptr);
    Dir = Template + "/";
    Picture.Bitmap().SetSize(100, 100, 24);
    TBmpFields Fields;
    Fields.Width = Fields.Height = 100;
    Fields.BitCount = 24;
    Fields.XPelsPerMeter = Fields.YPelsPerMeter = 0;
    for (std::size_t I = 0; I < Picture.Bitmap().BitsSize(); ++I) {
      Picture.Bitmap().Bits()[I] = static_cast<std::uint8_t>(I * 13);
      Fields.Pixels.push_back(static_cast<std::uint8_t>(I * 13));
    }
    Expected = BuildBmp(Fields);
    PatchU32(Expected, 34, 30000); // the writer fills in the size of the pixels
  }
  void TearDown() override {
    if (!Disk.empty())
      ::umount2(Disk.c_str(), MNT_DETACH);
    fs::remove_all(Dir);
  }

  void WriteOld(const std::string& Name, mode_t Mode) {
    std::ofstream(Dir + Name) << "the old contents";
    ASSERT_EQ(::chmod((Dir + Name).c_str(), Mode), 0);
  }

  // Saves the picture to Name; gives the error, if any.
  std::string Save(const std::string& Name) {
    try {
      Picture.SaveToFile(Name);
    } catch (const Exception& E) {
      return E.Message();
    }
    return "";
  }

  std::set<std::string> Entries() const {
    std::set<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir))
      Names.insert(E.path().filename().string());
    return Names;
  }

  static mode_t ModeOf(const std::string& Path) {
    struct stat S {};
    EXPECT_EQ(::stat(Path.c_str(), &S), 0);
    return S.st_mode & 07777;
  }

  // Saves to Name in a child process that first runs Setup; gives the child's error, if any.
  std::string SaveInChild(const std::string& Name, const std::function<void()>& Setup) {
    int Pipe[2];
    EXPECT_EQ(::pipe(Pipe), 0);
    const pid_t Child = ::fork();
    if (Child == 0) {
      ::close(Pipe[0]);
      Setup();
      const std::string Message = Save(Name);
      const auto Written = ::write(Pipe[1], Message.data(), Message.size());
      ::_exit(Written == ssize_t(Message.size()) ? 0 : 1);
    }
    ::close(Pipe[1]);
    std::string Message;
    char Buffer[256];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
      Message.append(Buffer, std::size_t(Got));
    ::close(Pipe[0]);
    int Status = 0;
    EXPECT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    return Message;
  }

  // Mounts a 1 MiB file system on Path, seen only by this process and its children; false where
  // mounting is refused.
  bool MountSmallDisk(const std::string& Path) {
    static const bool Private = ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!Private || ::mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=1m") != 0)
      return false;
    Disk = Path;
    return true;
  }

  std::string Dir;
  std::string Disk;
  TPicture Picture;
  std::vector<std::uint8_t> Expected;
};

TEST_F(SafeSaveTest, NewFileGetsModeFromUmask) {
  for (const mode_t Mask : {mode_t(022), mode_t(077), mode_t(002)}) {
    const mode_t Old = ::umask(Mask);
    const std::string Name = Dir + "new" + std::to_string(Mask) + ".bmp";
    EXPECT_EQ(Save(Name), "");
    ::umask(Old);
    EXPECT_EQ(ModeOf(Name), 0666 & ~Mask);
    EXPECT_EQ(ReadFileBytes(Name), Expected);
  }
}

TEST_F(SafeSaveTest, ExistingFileIsReplacedAndKeepsItsMode) {
  WriteOld("old.bmp", 0640);
  EXPECT_EQ(Save(Dir + "old.bmp"), "");
  EXPECT_EQ(ReadFileBytes(Dir + "old.bmp"), Expected);
  EXPECT_EQ(ModeOf(Dir + "old.bmp"), 0640u);
  EXPECT_EQ(Entries(), std::set<std::string>{"old.bmp"}) << "a temporary file was left";
}

TEST_F(SafeSaveTest, SymbolicLinkStaysALink) {
  WriteOld("real.bmp", 0604);
  fs::create_directory(Dir + "sub");
  fs::create_symlink("../real.bmp", Dir + "sub/link.bmp");
  EXPECT_EQ(Save(Dir + "sub/link.bmp"), "");
  EXPECT_TRUE(fs::is_symlink(Dir + "sub/link.bmp"));
  EXPECT_EQ(ReadFileBytes(Dir + "real.bmp"), Expected);
  EXPECT_EQ(ModeOf(Dir + "real.bmp"), 0604u);
  EXPECT_EQ(Entries(), (std::set<std::string>{"real.bmp", "sub"}));
}

TEST_F(SafeSaveTest, DanglingLinkCreatesItsTarget) {
  fs::create_symlink("made.bmp", Dir + "link.bmp");
  EXPECT_EQ(Save(Dir + "link.bmp"), "");
  EXPECT_TRUE(fs::is_symlink(Dir + "link.bmp"));
  EXPECT_EQ(ReadFileBytes(Dir + "made.bmp"), Expected);
}

TEST_F(SafeSaveTest, LinkLoopCannotBeCreated) {
  fs::create_symlink("b.bmp", Dir + "a.bmp");
  fs::create_symlink("a.bmp", Dir + "b.bmp");
  EXPECT_EQ(Save(Dir + "a.bmp"), "Cannot create file " + Dir + "a.bmp");
  EXPECT_TRUE(fs::is_symlink(Dir + "a.bmp"));
}

TEST_F(SafeSaveTest, MissingFolderCannotBeCreated) {
  const std::string Name = Dir + "missing/new.bmp";
  EXPECT_EQ(Save(Name), "Cannot create file " + Name);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(SafeSaveTest, FolderCannotBeReplaced) {
  fs::create_directory(Dir + "folder.bmp");
  EXPECT_EQ(Save(Dir + "folder.bmp"), "Cannot create file " + Dir + "folder.bmp");
  EXPECT_TRUE(fs::is_directory(Dir + "folder.bmp"));
  EXPECT_EQ(Entries(), std::set<std::string>{"folder.bmp"});
}

TEST_F(SafeSaveTest, EmptyPictureWritesEmptyFile) {
  WriteOld("old.bmp", 0644);
  Picture.Bitmap().Clear();
  EXPECT_EQ(Save(Dir + "old.bmp"), "");
  EXPECT_TRUE(fs::exists(Dir + "old.bmp"));
  EXPECT_EQ(fs::file_size(Dir + "old.bmp"), 0u);
}

TEST_F(SafeSaveTest, FullDeviceIsWriteError) {
  if (!fs::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(Save("/dev/full"), "Stream write error");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(SafeSaveTest, PipeWithoutReaderIsNotWaitedOn) {
  ASSERT_EQ(::mkfifo((Dir + "pipe.bmp").c_str(), 0644), 0);
  EXPECT_EQ(Save(Dir + "pipe.bmp"), "Cannot create file " + Dir + "pipe.bmp");
  EXPECT_TRUE(fs::is_fifo(Dir + "pipe.bmp"));
}

// A write that falls short (here the file size limit) must leave the old file as it was.
TEST_F(SafeSaveTest, ShortWriteKeepsTheOldFile) {
  WriteOld("old.bmp", 0644);
  const std::vector<std::uint8_t> Before = ReadFileBytes(Dir + "old.bmp");
  const std::string Message = SaveInChild(Dir + "old.bmp", [] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit Limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &Limit);
  });
  EXPECT_EQ(Message, "Stream write error");
  EXPECT_EQ(ReadFileBytes(Dir + "old.bmp"), Before);
  EXPECT_EQ(Entries(), std::set<std::string>{"old.bmp"}) << "the temporary file was left";
}

// A file its user may not write stays as it is, though the folder would allow a rename over it.
TEST_F(SafeSaveTest, ReadOnlyFileIsNotReplaced) {
  WriteOld("old.bmp", 0444);
  ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0);
  const std::vector<std::uint8_t> Before = ReadFileBytes(Dir + "old.bmp");
  const std::string Message = SaveInChild(Dir + "old.bmp", [] {
    // Root may write anything, so the child becomes an ordinary user.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
  });
  EXPECT_EQ(Message, "Cannot create file " + Dir + "old.bmp");
  EXPECT_EQ(ReadFileBytes(Dir + "old.bmp"), Before);
  EXPECT_EQ(Entries(), std::set<std::string>{"old.bmp"});
}

// Where a new file cannot be given the old one's owner, the old file itself takes the new bytes.
TEST_F(SafeSaveTest, OwnerThatCannotBeKeptIsWrittenInPlace) {
  for (const bool Unnamed : {true, false}) {
    SCOPED_TRACE(Unnamed ? "unnamed new file" : "named new file");
    WriteOld("old.bmp", 0640);
    const std::string Message = SaveInChild(Dir + "old.bmp", [&] {
      using namespace RefusedCalls;
      if (!(Unnamed ? Refuse({NoOwnerChange}) : Refuse({NoOwnerChange, NoUnnamedFiles})))
        ::_exit(3);
    });
    EXPECT_EQ(Message, "");
    EXPECT_EQ(ReadFileBytes(Dir + "old.bmp"), Expected);
    EXPECT_EQ(ModeOf(Dir + "old.bmp"), 0640u);
    EXPECT_EQ(Entries(), std::set<std::string>{"old.bmp"});
  }
}

struct TSignalCase {
  const char* Name;
  bool Unnamed; // the file system takes O_TMPFILE
  int Signal;   // sent while the new file is being written; 0: none, the save ends
};

void PrintTo(const TSignalCase& C, std::ostream* Out) {
  *Out << C.Name;
}

const TSignalCase SignalCases[] = {
    {"UnnamedKilled", true, SIGKILL}, {"UnnamedTerminated", true, SIGTERM},
    {"UnnamedSaved", true, 0},        {"NamedTerminated", false, SIGTERM},
    {"NamedHungUp", false, SIGHUP},   {"NamedInterrupted", false, SIGINT},
    {"NamedSaved", false, 0},
};

class SafeSaveSignalTest : public SafeSaveTest,
                           public ::testing::WithParamInterface<TSignalCase> {};

// A save that a signal ends leaves the folder as it was: the old file whole and nothing else.
TEST_P(SafeSaveSignalTest, FolderHoldsOnlyTheOldFile) {
  const TSignalCase& C = GetParam();
  WriteOld("old.bmp", 0644);
  const std::vector<std::uint8_t> Before = ReadFileBytes(Dir + "old.bmp");
  const std::string New = "the new contents, longer than the old";
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  // A save that no signal ends waits for the folder to be listed before it renames the file.
  int Listed[2];
  ASSERT_EQ(::pipe(Listed), 0);
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::close(Pipe[0]);
    ::close(Listed[1]);
    if (!C.Unnamed && !RefusedCalls::Refuse({RefusedCalls::NoUnnamedFiles}))
      ::_exit(3);
    // The signal must end the program as it does by default, even where the test was started
    // with it ignored (a background job ignores SIGINT, nohup SIGHUP).
    if (C.Signal != 0 && C.Signal != SIGKILL)
      std::signal(C.Signal, SIG_DFL);
    ReplaceFile(Dir + "old.bmp", [&](TBmpOutput& Output) {
      Output.Write(New.data(), New.size());
      if (::write(Pipe[1], "w", 1) != 1)
        return;
      if (C.Signal == 0) {
        char Go = 0;
        // The parent's close after its listing ends the read; a failed read ends it as well.
        [[maybe_unused]] const ssize_t Read = ::read(Listed[0], &Go, 1);
        return;
      }
      for (;;)
        ::pause();
    });
    ::_exit(0);
  }
  ::close(Pipe[1]);
  ::close(Listed[0]);
  char Written = 0;
  ASSERT_EQ(::read(Pipe[0], &Written, 1), 1) << "the child never wrote";
  ::close(Pipe[0]);
  // While it is written, an unnamed file shows in no listing; a named one does.
  const std::set<std::string> Writing = Entries();
  EXPECT_EQ(Writing.size(), C.Unnamed ? 1u : 2u) << "the folder while the new file is written";
  ::close(Listed[1]);
  if (C.Signal != 0) {
    ASSERT_EQ(::kill(Child, C.Signal), 0);
  }
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  if (C.Signal != 0) {
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == C.Signal) << "status " << Status;
    EXPECT_EQ(ReadFileBytes(Dir + "old.bmp"), Before);
  } else {
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status;
    EXPECT_EQ(ReadFileBytes(Dir + "old.bmp"), std::vector<std::uint8_t>(New.begin(), New.end()));
  }
  EXPECT_EQ(Entries(), std::set<std::string>{"old.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeSaveSignalTest, ::testing::ValuesIn(SignalCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// An ordinary user who saves, another user, and a group both belong to; no account uses them.
constexpr uid_t User = 4242;
constexpr uid_t OtherUser = 4141;
constexpr gid_t SharedGroup = 4343;

constexpr const char* AccessAcl = "system.posix_acl_access";
constexpr const char* DefaultAcl = "system.posix_acl_default";

struct TAclEntry {
  std::uint16_t Tag, Perms;
  std::uint32_t Id;
};
enum : std::uint16_t {
  UserObj = 0x01,
  NamedUser = 0x02,
  GroupObj = 0x04,
  Mask = 0x10,
  Other = 0x20
};
constexpr std::uint32_t NoId = 0xFFFFFFFF;

// An ACL as the kernel keeps it in an attribute: version 2, then tag, permissions and id.
std::string AclBytes(std::initializer_list<TAclEntry> Entries) {
  TBytes B;
  B.U32(2);
  for (const TAclEntry& E : Entries)
    B.U16(E.Tag).U16(E.Perms).U32(E.Id);
  return std::string(B.Data.begin(), B.Data.end());
}

// The owner and user 4141 may read and write, the group may read, others nothing.
const std::string SharedAcl = AclBytes({{UserObj, 6, NoId},
                                        {NamedUser, 6, OtherUser},
                                        {GroupObj, 4, NoId},
                                        {Mask, 6, NoId},
                                        {Other, 0, NoId}});

const std::string OldBytes = "the old contents";
// Longer than the picture's file, so that writing in place must cut it.
const std::string LongOldBytes(40000, 'o');

using TAttributes = std::map<std::string, std::string>;

// The user.* attributes and ACLs of Path.
TAttributes KeptAttributes(const std::string& Path) {
  TAttributes Kept;
  std::vector<char> Names(4096);
  const ssize_t Length = ::llistxattr(Path.c_str(), Names.data(), Names.size());
  for (const char* Name = Names.data(); Length > 0 && Name < Names.data() + Length;
       Name += std::strlen(Name) + 1) {
    const std::string Key = Name;
    if (Key.rfind("user.", 0) != 0 && Key.rfind("system.posix_acl", 0) != 0)
      continue;
    std::string Value(4096, '\0');
    const ssize_t Size = ::lgetxattr(Path.c_str(), Name, Value.data(), Value.size());
    Value.resize(Size > 0 ? std::size_t(Size) : 0);
    Kept[Key] = Value;
  }
  return Kept;
}

// Lays files out under Dir as root, with owners, modes and attributes, and keeps what it wrote.
struct TTree {
  std::string Dir;
  std::map<std::string, std::string> Written;
  bool AttributesRefused = false;

  void Owner(const std::string& Name, mode_t Mode, uid_t Uid, gid_t Gid) {
    EXPECT_EQ(::lchown((Dir + Name).c_str(), Uid, Gid), 0) << Name;
    EXPECT_EQ(::chmod((Dir + Name).c_str(), Mode), 0) << Name;
  }
  void Folder(const std::string& Name, mode_t Mode, uid_t Uid = 0, gid_t Gid = 0) {
    EXPECT_EQ(::mkdir((Dir + Name).c_str(), 0700), 0) << Name;
    Owner(Name, Mode, Uid, Gid);
  }
  void File(const std::string& Name, const std::string& Bytes, mode_t Mode, uid_t Uid = 0,
            gid_t Gid = 0) {
    std::ofstream(Dir + Name, std::ios::binary) << Bytes;
    Written[Name] = Bytes;
    Owner(Name, Mode, Uid, Gid);
  }
  void HardLink(const std::string& Existing, const std::string& Name) {
    EXPECT_EQ(::link((Dir + Existing).c_str(), (Dir + Name).c_str()), 0) << Name;
    Written[Name] = Written[Existing];
  }
  void SymbolicLink(const std::string& Text, const std::string& Name) {
    EXPECT_EQ(::symlink(Text.c_str(), (Dir + Name).c_str()), 0) << Name;
  }
  void Attribute(const std::string& Name, const char* Key, const std::string& Value) {
    if (::setxattr((Dir + Name).c_str(), Key, Value.data(), Value.size(), 0) == 0)
      return;
    EXPECT_EQ(errno, ENOTSUP) << Name << " " << Key;
    AttributesRefused = true;
  }
};

// What a name holds after the save.
struct TAfter {
  std::string Name;
  bool Saved = false; // the new picture, else the bytes written before
  uid_t Uid = 0;
  gid_t Gid = 0;
  mode_t Mode = 0;
  nlink_t Links = 1;
  TAttributes Attributes = {};
  bool IsLink = false; // a symbolic link, checked for nothing else
};

struct TKeepCase {
  const char* Name;
  std::function<void(TTree&)> Make;
  std::string SaveAs;
  bool ByUser = false;   // user 4242 in group 4343 saves, else root
  bool FullDisk = false; // the folder "disk" has no room left
  std::string Message;
  std::vector<TAfter> After;
};

void PrintTo(const TKeepCase& C, std::ostream* Out) {
  *Out << C.Name;
}

const TKeepCase KeepCases[] = {
    {"UnwritableFolder",
     [](TTree& T) {
       T.Folder("ro", 0755);
       T.File("ro/pic.bmp", OldBytes, 0644, User, User);
     },
     "ro/pic.bmp",
     true,
     false,
     "",
     {{"ro/pic.bmp", true, User, User, 0644}}},
    {"TwoHardLinks",
     [](TTree& T) {
       T.Folder("f", 0755);
       T.File("f/a.bmp", LongOldBytes, 0640);
       T.HardLink("f/a.bmp", "f/b.bmp");
     },
     "f/a.bmp",
     false,
     false,
     "",
     {{"f/a.bmp", true, 0, 0, 0640, 2}, {"f/b.bmp", true, 0, 0, 0640, 2}}},
    {"SomeoneElsesFileInAGroupFolder",
     [](TTree& T) {
       T.Folder("shared", 02775, 0, SharedGroup);
       T.File("shared/pic.bmp", OldBytes, 0664, OtherUser, SharedGroup);
     },
     "shared/pic.bmp",
     true,
     false,
     "",
     {{"shared/pic.bmp", true, OtherUser, SharedGroup, 0664}}},
    {"AclAndUserAttribute",
     [](TTree& T) {
       T.Folder("a", 0755);
       T.File("a/pic.bmp", OldBytes, 0640);
       T.Attribute("a/pic.bmp", "user.comment", "kept");
       T.Attribute("a/pic.bmp", AccessAcl, SharedAcl);
     },
     "a/pic.bmp",
     false,
     false,
     "",
     {{"a/pic.bmp", true, 0, 0, 0660, 1, {{"user.comment", "kept"}, {AccessAcl, SharedAcl}}}}},
    {"AclAndUserAttributeOfTheUsersOwnFile",
     [](TTree& T) {
       T.Folder("a", 0755, User, User);
       T.File("a/pic.bmp", OldBytes, 0640, User, User);
       T.Attribute("a/pic.bmp", "user.comment", "kept");
       T.Attribute("a/pic.bmp", AccessAcl, SharedAcl);
     },
     "a/pic.bmp",
     true,
     false,
     "",
     {{"a/pic.bmp",
       true,
       User,
       User,
       0660,
       1,
       {{"user.comment", "kept"}, {AccessAcl, SharedAcl}}}}},
    {"FolderDefaultAclIsNotAdded",
     [](TTree& T) {
       T.Folder("d", 0755);
       T.File("d/pic.bmp", OldBytes, 0644);
       T.Attribute("d", DefaultAcl, SharedAcl);
     },
     "d/pic.bmp",
     false,
     false,
     "",
     {{"d/pic.bmp", true, 0, 0, 0644}}},
    {"FullDiskRenamed",
     [](TTree& T) { T.File("disk/pic.bmp", OldBytes, 0644); },
     "disk/pic.bmp",
     false,
     true,
     "Stream write error",
     {{"disk/pic.bmp", false, 0, 0, 0644}}},
    {"FullDiskInPlace",
     [](TTree& T) {
       T.File("disk/a.bmp", OldBytes, 0644);
       T.HardLink("disk/a.bmp", "disk/b.bmp");
     },
     "disk/a.bmp",
     false,
     true,
     "Stream write error",
     {{"disk/a.bmp", false, 0, 0, 0644, 2}, {"disk/b.bmp", false, 0, 0, 0644, 2}}},
    {"LinkToAFileInAnUnwritableFolder",
     [](TTree& T) {
       T.Folder("ro", 0755);
       T.File("ro/pic.bmp", OldBytes, 0644, User, User);
       T.Folder("home", 0755, User, User);
       T.SymbolicLink("../ro/pic.bmp", "home/link.bmp");
     },
     "home/link.bmp",
     true,
     false,
     "",
     {{"ro/pic.bmp", true, User, User, 0644}, {"home/link.bmp", false, 0, 0, 0, 1, {}, true}}},
};

class SafeSaveKeepsTest : public SafeSaveTest, public ::testing::WithParamInterface<TKeepCase> {
protected:
  // Every name under Dir but folders and the filler.
  std::set<std::string> AllNames() const {
    std::set<std::string> Names;
    for (const auto& E : fs::recursive_directory_iterator(Dir))
      if (E.is_symlink() || !E.is_directory())
        Names.insert(E.path().lexically_relative(Dir).string());
    Names.erase("disk/filler");
    return Names;
  }

  void FillDisk() {
    const int Fd = ::open((Disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(Fd, 0);
    const std::vector<char> Block(4096);
    while (::write(Fd, Block.data(), Block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(Fd);
  }
};

TEST_P(SafeSaveKeepsTest, SaveKeepsTheFile) {
  // A desktop user runs these through SafeSaveKeepsTest.InUserNamespace.
  SKIP_UNLESS_ROOT("it gives files to other owners and saves as another user");
  const TKeepCase& C = GetParam();
  // The user must reach the files.
  ASSERT_EQ(::chmod(Dir.c_str(), 0755), 0);
  TTree Tree;
  Tree.Dir = Dir;
  bool SizeLimit = false;
  if (C.FullDisk) {
    Tree.Folder("disk", 0755);
    SizeLimit = !MountSmallDisk(Dir + "disk");
    if (SizeLimit)
      std::cout << "Mounting a small disk is refused here; a file size limit stands in.\n";
  }
  C.Make(Tree);
  if (Tree.AttributesRefused)
    GTEST_SKIP() << "the file system here keeps no user attributes or ACLs";
  if (C.FullDisk && !SizeLimit)
    FillDisk();

  const std::string Message = SaveInChild(Dir + C.SaveAs, [&] {
    const gid_t Groups[] = {SharedGroup};
    if (C.ByUser && (::setgroups(1, Groups) != 0 || ::setresgid(User, User, User) != 0 ||
                     ::setresuid(User, User, User) != 0))
      ::_exit(2);
    if (SizeLimit) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit Limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &Limit);
    }
  });
  EXPECT_EQ(Message, C.Message);

  std::set<std::string> Names;
  for (const TAfter& A : C.After) {
    SCOPED_TRACE(A.Name);
    Names.insert(A.Name);
    const std::string Path = Dir + A.Name;
    struct stat Link {};
    ASSERT_EQ(::lstat(Path.c_str(), &Link), 0);
    EXPECT_EQ(S_ISLNK(Link.st_mode), A.IsLink);
    if (A.IsLink)
      continue;
    const std::string& Before = Tree.Written.at(A.Name);
    EXPECT_EQ(ReadFileBytes(Path),
              A.Saved ? Expected : std::vector<std::uint8_t>(Before.begin(), Before.end()));
    EXPECT_EQ(Link.st_uid, A.Uid);
    EXPECT_EQ(Link.st_gid, A.Gid);
    EXPECT_EQ(Link.st_mode & 07777, A.Mode);
    EXPECT_EQ(Link.st_nlink, A.Links);
    EXPECT_EQ(KeptAttributes(Path), A.Attributes);
  }
  EXPECT_EQ(AllNames(), Names) << "a temporary file was left, or a name lost";
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeSaveKeepsTest, ::testing::ValuesIn(KeepCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
