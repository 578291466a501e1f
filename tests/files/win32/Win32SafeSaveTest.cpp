// What the safe save keeps on Windows: the file's other links, its named streams, attributes and
// ACL; and what it leaves when the disk is full or the saving process is ended half way: the old
// file whole and no other file.

#include "BmpWriter.h"
#include "Exception.h"
#include "NeedsRoot.h"
#include "UnderWine.h"
#include "Win32Files.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <cstdlib>
#include <sddl.h>

namespace {

using namespace Win32Test;

// Turns a save into one comparable text: the exception's message, or "saved" when nothing is
// thrown. Tests that expect a refusal use this; the others call SaveBmpToFile directly, so an
// unexpected exception ends the test.
std::string SaveMessage(const std::string& Name, const TBitmap& Bitmap) {
  try {
    SaveBmpToFile(Bitmap, Name);
  } catch (const Exception& E) {
    return E.Message();
  }
  return "saved";
}

// Calling Saved twice with one name makes the second call a replacement. The size stays the same
// and only Seed changes the bytes, so differing bytes prove that the second save reached the file.
class Win32SafeSave : public ::testing::Test {
protected:
  // A picture saved as Name in the folder; gives its full name.
  std::string Saved(const std::string& Name, std::uint8_t Seed = 1) {
    const std::string Path = Dir + Name;
    SaveBmpToFile(Picture(4, 3, Seed), Path);
    return Path;
  }

  TestSupport::TTestFolder Folder{"win32-save-"};
  const std::string Dir = Folder.Path();
};

BY_HANDLE_FILE_INFORMATION InfoOf(const std::string& Name) {
  BY_HANDLE_FILE_INFORMATION Info{};
  // Access 0 is enough to ask for links and file index and needs no right to read the contents.
  // When the open fails, the expectation records it and Info stays zero.
  const HANDLE File =
      CreateFileW(ToUtf16(Name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(File, INVALID_HANDLE_VALUE) << Name;
  GetFileInformationByHandle(File, &Info);
  CloseHandle(File);
  return Info;
}

TEST_F(Win32SafeSave, NewFileIsPlainAndAlone) {
  const std::string Name = Saved("new.bmp");
  EXPECT_EQ(FolderNames(Dir), std::vector<std::string>{"new.bmp"});
  // A missing file fails here as well, since GetFileAttributesW then returns a value with all bits
  // set.
  EXPECT_FALSE(GetFileAttributesW(ToUtf16(Name).c_str()) & FILE_ATTRIBUTE_HIDDEN)
      << "the temporary file's hiding goes before it takes the name";
}

// The temporary name beside it must still fit within a name's 255 characters.
TEST_F(Win32SafeSave, LongestNameIsSaved) {
  // 251 letters and .bmp make exactly 255, so a temporary name built by adding to this one would
  // be too long.
  const std::string Name = std::string(251, 'n') + ".bmp";
  Saved(Name);
  EXPECT_EQ(FolderNames(Dir), std::vector<std::string>{Name});
}

TEST_F(Win32SafeSave, ExistingFileIsReplaced) {
  const std::string Name = Saved("a.bmp", 1);
  const TBytes Before = ReadFileBytes(Name);
  Saved("a.bmp", 2);
  EXPECT_NE(ReadFileBytes(Name), Before);
  EXPECT_EQ(FolderNames(Dir), std::vector<std::string>{"a.bmp"});
}

// Moving a new file over a.bmp would leave link.bmp with the old picture. Equal bytes alone could
// come from two copies, so the link count and file index are checked as well.
TEST_F(Win32SafeSave, HardLinksStayOneFile) {
  const std::string Name = Saved("a.bmp", 1);
  const std::string Link = Dir + "link.bmp";
  ASSERT_TRUE(CreateHardLinkW(ToUtf16(Link).c_str(), ToUtf16(Name).c_str(), nullptr));
  Saved("a.bmp", 2);
  const TBytes After = ReadFileBytes(Name);
  EXPECT_EQ(ReadFileBytes(Link), After) << "the other link shows the new picture";
  const BY_HANDLE_FILE_INFORMATION A = InfoOf(Name), B = InfoOf(Link);
  EXPECT_EQ(A.nNumberOfLinks, 2u);
  // The index identifies a file only within its volume, which is enough here because both names
  // are in one folder.
  EXPECT_EQ(A.nFileIndexLow, B.nFileIndexLow);
  EXPECT_EQ(A.nFileIndexHigh, B.nFileIndexHigh);
}

TEST_F(Win32SafeSave, NamedStreamIsKept) {
  const std::string Name = Saved("a.bmp", 1);
  const TBytes Note = {'k', 'e', 'p', 't'};
  // The colon names a second stream of the same file, so nothing new appears in the folder. A
  // failure is accepted only under Wine; on Windows it fails the test.
  if (!WriteFileBytes(Name + ":note", Note)) {
    ASSERT_TRUE(TestSupport::UnderWine()) << "no named stream could be made: " << GetLastError();
    GTEST_SKIP() << "Wine keeps no named streams on this file system";
  }
  Saved("a.bmp", 2);
  EXPECT_EQ(ReadFileBytes(Name + ":note"), Note);
}

struct TAttributeCase {
  const char* Name;
  DWORD Attributes;
};

const TAttributeCase AttributeCases[] = {
    {"Hidden", FILE_ATTRIBUTE_HIDDEN},
    {"System", FILE_ATTRIBUTE_SYSTEM},
    {"HiddenSystemArchive", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
    {"NotIndexed", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE},
};

// GoogleTest finds this by its name and argument type. Without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const TAttributeCase& C, std::ostream* Out) {
  *Out << C.Name;
}

class AttributeTest : public Win32SafeSave, public ::testing::WithParamInterface<TAttributeCase> {};

TEST_P(AttributeTest, AttributesAreKept) {
  const std::string Name = Saved("a.bmp", 1);
  const std::wstring Wide = ToUtf16(Name);
  ASSERT_TRUE(SetFileAttributesW(Wide.c_str(), GetParam().Attributes));
  // Read back rather than taken from the parameter, so the comparison is with what the file system
  // really stored.
  const DWORD Before = GetFileAttributesW(Wide.c_str());
  const TBytes Old = ReadFileBytes(Name);
  Saved("a.bmp", 2);
  // Shows that the picture was replaced; attributes kept on a file that was never written would
  // prove nothing.
  EXPECT_NE(ReadFileBytes(Name), Old);
  EXPECT_EQ(GetFileAttributesW(Wide.c_str()), Before);
  EXPECT_EQ(FolderNames(Dir), std::vector<std::string>{"a.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Cases, AttributeTest, ::testing::ValuesIn(AttributeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The file's own access list, as text.
std::wstring AccessListOf(const std::wstring& Name) {
  PSECURITY_DESCRIPTOR Descriptor = nullptr;
  // As text, two lists compare by content. Failure gives an empty string, so a caller must rule
  // that out before it takes two results as equal.
  if (GetNamedSecurityInfoW(Name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &Descriptor) != ERROR_SUCCESS)
    return L"";
  wchar_t* Text = nullptr;
  ConvertSecurityDescriptorToStringSecurityDescriptorW(Descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &Text, nullptr);
  // Text is still null when the conversion failed. LocalFree accepts null, so both calls below run
  // either way; both blocks were allocated by the system for the caller to free.
  std::wstring Result = Text ? Text : L"";
  LocalFree(Text);
  LocalFree(Descriptor);
  return Result;
}

TEST_F(Win32SafeSave, AccessListIsKept) {
  if (TestSupport::UnderWine())
    GTEST_SKIP() << "Wine has no per-file ACLs; this runs on Windows";
  const std::string Name = Saved("a.bmp", 1);
  const std::wstring Wide = ToUtf16(Name);
  // Everyone may read, the owner may do anything, and nothing comes from the folder.
  PSECURITY_DESCRIPTOR Wanted = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"D:P(A;;FR;;;WD)(A;;FA;;;OW)", SDDL_REVISION_1, &Wanted, nullptr));
  BOOL Present = FALSE, Defaulted = FALSE;
  PACL Acl = nullptr;
  // Acl points into Wanted and is no copy, so Wanted may be freed only after the list has been set
  // on the file.
  GetSecurityDescriptorDacl(Wanted, &Present, &Acl, &Defaulted);
  // The flag for a protected list is needed although the text has P: that mark belongs to the
  // descriptor, and only the bare list is passed on here. Without it, entries from the folder
  // could be added.
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(Wide.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, Acl, nullptr),
            DWORD(ERROR_SUCCESS));
  LocalFree(Wanted);
  const std::wstring Before = AccessListOf(Wide);
  // Two failed reads would compare equal below, so the first must have given something.
  ASSERT_FALSE(Before.empty());
  Saved("a.bmp", 2);
  EXPECT_EQ(AccessListOf(Wide), Before);
}

// A folder on a full disk: scripts/test-windows makes one as root and names it in
// BRIGHTNESS_FULL_DISK.
class FullDisk : public ::testing::Test {
protected:
  // FAIL and GTEST_SKIP both return from here and keep the test body from running, so Dir is set
  // only when there is a disk. Under CI a missing disk is a failure, as a skip could pass
  // unnoticed.
  void SetUp() override {
    const char* Folder = std::getenv("BRIGHTNESS_FULL_DISK");
    if (!Folder || !*Folder) {
      if (TestSupport::UnderCi())
        FAIL() << "BRIGHTNESS_FULL_DISK names no full disk under CI";
      GTEST_SKIP() << "needs a full disk, which scripts/test-windows mounts as root";
    }
    Dir = std::string(Folder) + "/";
  }
  void TearDown() override {
    // TearDown runs after a skip too. With Dir empty, FolderNames would list the current folder,
    // and the loop would delete the files there.
    if (Dir.empty())
      return;
    // The tests share one disk, so each must clear it for the next to find its space and an empty
    // folder.
    for (const std::string& Name : FolderNames(Dir))
      DeleteFileW(ToUtf16(Dir + Name).c_str());
  }
  std::string Dir;
};

// Larger than the disk that scripts/test-windows mounts.
TBitmap LargerThanTheDisk() {
  // 1024 x 1024 pixels of 3 bytes are 3,145,728 bytes. A disk with that much room would let the
  // save succeed and fail the tests that use this.
  return Picture(1024, 1024, 3);
}

TEST_F(FullDisk, NewFileIsWriteErrorAndLeavesNothing) {
  // The message tells that the file could be opened and the space ran out later; a failure to open
  // would read "Cannot create file".
  EXPECT_EQ(SaveMessage(Dir + "new.bmp", LargerThanTheDisk()), "Stream write error");
  EXPECT_EQ(FolderNames(Dir), std::vector<std::string>{});
}

TEST_F(FullDisk, ReplacedFileStaysWhole) {
  const std::string Name = Dir + "a.bmp";
  // This small picture must still fit on the disk; if it does not, the exception ends the test
  // here.
  SaveBmpToFile(Picture(4, 3, 1), Name);
  const TBytes Before = ReadFileBytes(Name);
  EXPECT_EQ(SaveMessage(Name, LargerThanTheDisk()), "Stream write error");
  EXPECT_EQ(ReadFileBytes(Name), Before);
  EXPECT_EQ(FolderNames(Dir), std::vector<std::string>{"a.bmp"});
}

TEST_F(FullDisk, FileWrittenInPlaceFailsBeforeItChanges) {
  const std::string Name = Dir + "a.bmp";
  SaveBmpToFile(Picture(4, 3, 1), Name);
  // The second link is what calls for writing in place, as a new file under the old name would
  // part the two. There is then no untouched old copy to fall back on, so a lack of space must be
  // found before any byte is overwritten.
  ASSERT_TRUE(CreateHardLinkW(ToUtf16(Dir + "link.bmp").c_str(), ToUtf16(Name).c_str(), nullptr));
  const TBytes Before = ReadFileBytes(Name);
  EXPECT_EQ(SaveMessage(Name, LargerThanTheDisk()), "Stream write error");
  EXPECT_EQ(ReadFileBytes(Name), Before) << "the space is reserved before the first byte changes";
}

// A folder that refuses new files and holds an empty picture.bmp: scripts/test-windows makes one
// and names it in BRIGHTNESS_REFUSING_FOLDER.
TEST_F(Win32SafeSave, FileInAFolderThatRefusesNewFilesIsWrittenInPlace) {
  const char* Named = std::getenv("BRIGHTNESS_REFUSING_FOLDER");
  if (!Named || !*Named) {
    if (TestSupport::UnderCi())
      FAIL() << "BRIGHTNESS_REFUSING_FOLDER names no folder under CI";
    GTEST_SKIP() << "needs a folder that refuses new files, which scripts/test-windows makes";
  }
  const std::string Refusing = std::string(Named) + "/";
  // The second round overwrites the picture that the first one left, so writing over existing
  // contents is covered too. The same bitmap saved in the test's own folder gives the bytes to
  // expect.
  for (const int Seed : {1, 2}) {
    const TBitmap Bitmap = Picture(2 + Seed, 3, std::uint8_t(Seed));
    SaveBmpToFile(Bitmap, Dir + "expected.bmp");
    EXPECT_EQ(SaveMessage(Refusing + "picture.bmp", Bitmap), "saved");
    EXPECT_EQ(ReadFileBytes(Refusing + "picture.bmp"), ReadFileBytes(Dir + "expected.bmp"));
  }
  // A name that does not exist yet has no file to write into, so here the folder's refusal reaches
  // the caller.
  EXPECT_EQ(SaveMessage(Refusing + "new.bmp", Picture(2, 2, 1)),
            "Cannot create file " + Refusing + "new.bmp");
  EXPECT_EQ(FolderNames(Refusing), std::vector<std::string>{"picture.bmp"});
}

// The size of the temporary file a save in Dir writes, or 0 while there is none.
std::uint64_t TemporaryFileSize(const std::string& Dir) {
  WIN32_FIND_DATAW Found{};
  // Only the first match is read, which is enough while one save at a time runs in the folder.
  const HANDLE Search = FindFirstFileW(ToUtf16(Dir + ".*.brightness-save").c_str(), &Found);
  if (Search == INVALID_HANDLE_VALUE)
    return 0;
  FindClose(Search);
  // The high half is widened before the shift, since shifting a 32-bit DWORD by 32 is undefined.
  return (std::uint64_t(Found.nFileSizeHigh) << 32) | Found.nFileSizeLow;
}

std::wstring HelperPath() {
  wchar_t Own[MAX_PATH];
  const DWORD Length = GetModuleFileNameW(nullptr, Own, MAX_PATH);
  std::wstring Path(Own, Length);
  return Path.substr(0, Path.find_last_of(L"\\/") + 1) + ToUtf16(SAVE_HELPER);
}

// A save that another process ends with TerminateProcess once a quarter of the new picture is
// written leaves the old file whole and no other file.
TEST_F(Win32SafeSave, EndedSaveLeavesTheOldFileAlone) {
  const std::string Name = Saved("a.bmp", 1);
  const TBytes Before = ReadFileBytes(Name);
  constexpr int Width = 6000, Height = 6000;
  // 6000 x 3 x 6000 is 108,000,000 bytes, so a quarter is 27,000,000. The picture is this large to
  // leave time to catch the save half way.
  constexpr std::uint64_t Quarter = std::uint64_t(Width) * 3 * Height / 4;
  // The quotes keep paths with spaces as one argument each. The string is not const because
  // CreateProcessW may write into the command line it is given.
  std::wstring Command = L"\"" + HelperPath() + L"\" \"" + ToUtf16(Name) + L"\" " +
                         std::to_wstring(Width) + L" " + std::to_wstring(Height);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  ASSERT_TRUE(CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &Startup, &Process))
      << GetLastError();
  bool Seen = false;
  // A wait of 0 only asks whether the helper still runs. The loop therefore ends on a large enough
  // file or on the helper's exit, and a helper that fails at once cannot hang the test.
  while (!Seen && WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT)
    Seen = TemporaryFileSize(Dir) >= Quarter;
  if (Seen)
    TerminateProcess(Process.hProcess, 9);
  // TerminateProcess only starts the ending. The files may be looked at once the process is gone
  // and its handles are closed.
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Code = 0;
  GetExitCodeProcess(Process.hProcess, &Code);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  // Checked after both handles are closed, so a failure here leaks neither.
  ASSERT_TRUE(Seen) << "the save ended (" << Code << ") before a quarter of it was seen";
  // The 9 given to TerminateProcess comes back only if it ended the helper. A save that finished
  // just before the call shows another code and is not taken for an interrupted one.
  EXPECT_EQ(Code, 9u);
  EXPECT_EQ(ReadFileBytes(Name), Before);
  // None of the helper's own code runs after TerminateProcess, so the temporary file's removal
  // cannot depend on a destructor or handler there.
  EXPECT_EQ(FolderNames(Dir), std::vector<std::string>{"a.bmp"});
}

} // namespace
