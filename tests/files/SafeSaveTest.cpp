// Saving replaces a file only by a whole new one: a failed save leaves the old file byte for byte,
// leaves no temporary file behind, keeps permissions and links, and gives the pinned messages.

#include "BmpTestSupport.h"
#include "BmpWriter.h"
#include "Picture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    for (std::size_t I = 0; I < Picture.Bitmap().BitsSize(); ++I)
      Picture.Bitmap().Bits()[I] = static_cast<std::uint8_t>(I * 13);
    Expected = SaveBmpToMemory(Picture.Bitmap());
  }
  void TearDown() override { fs::remove_all(Dir); }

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
  template <class F> std::string SaveInChild(const std::string& Name, F Setup) {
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

  std::string Dir;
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

} // namespace
