// Windows' names and refusals: the long form, device names, UTF-8 names as Windows holds them,
// and every file that cannot be read or written refused with the same texts as on POSIX.

#include "BmpReader.h"
#include "BmpWriter.h"
#include "Exception.h"
#include "Win32Files.h"
#include "Win32Path.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Win32Test;

// The text that LoadMessage and SaveMessage give when nothing is thrown, so success and refusal
// compare as plain strings and a row of RefusalCases can expect either in the same column. It
// holds no {}, so WithName passes it through unchanged.
const char* const Loads = "loads";

std::string LoadMessage(const std::string& Name) {
  try {
    TBitmap B;
    LoadBmpFromFile(Name, B);
  } catch (const Exception& E) {
    return E.Message();
  }
  return Loads;
}

// Success gives Loads here too, although this saves: one marker serves both columns of the refusal
// table. Only Exception becomes a text; anything else thrown escapes and fails the test.
std::string SaveMessage(const std::string& Name, const TBitmap& Bitmap) {
  try {
    SaveBmpToFile(Bitmap, Name);
  } catch (const Exception& E) {
    return E.Message();
  }
  return Loads;
}

struct TLongFormCase {
  const char* Name;
  const wchar_t* Full;
  const wchar_t* Expected;
};

// A drive name gets the prefix in front. A share's two leading backslashes give way to the prefix
// and UNC\, and a name that already has the prefix must not get it twice.
const TLongFormCase LongFormCases[] = {
    {"Drive", L"C:\\pictures\\a.bmp", L"\\\\?\\C:\\pictures\\a.bmp"},
    {"Share", L"\\\\server\\share\\a.bmp", L"\\\\?\\UNC\\server\\share\\a.bmp"},
    {"AlreadyLong", L"\\\\?\\C:\\a.bmp", L"\\\\?\\C:\\a.bmp"},
};

class LongFormTest : public ::testing::TestWithParam<TLongFormCase> {};

TEST_P(LongFormTest, IsBuilt) {
  EXPECT_EQ(LongPathForm(GetParam().Full), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Names, LongFormTest, ::testing::ValuesIn(LongFormCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Wine takes long names without the long form, so only the name built shows that it is used.
TEST(Win32PathTest, LongNameTakesTheLongForm) {
  // 300 letters pass MAX_PATH (260) by themselves, so the result does not depend on how long the
  // current folder's name is.
  const std::string Long = "folder/" + std::string(300, 'a') + ".bmp";
  const std::wstring Path = Win32Path(Long);
  // Searching backwards from position 0 can match only at the very start, so this tests for the
  // prefix without scanning the rest.
  ASSERT_EQ(Path.rfind(L"\\\\?\\", 0), 0u) << ToUtf8(Path);
  EXPECT_EQ(Path.find(L'/'), std::wstring::npos) << "the long form takes no forward slashes";
  // 312 is 8 for \folder\, 300 for the letters and 4 for .bmp. The current folder in front varies,
  // so only the end is compared.
  EXPECT_EQ(Path.substr(Path.size() - 312), L"\\folder\\" + std::wstring(300, L'a') + L".bmp");
  // The prefix fills positions 0 to 3 and the drive letter 4, so the colon and backslash are at 5
  // and 6. This needs a current folder on a drive letter, not on a share.
  EXPECT_EQ(Path.substr(5, 2), L":\\") << "the long form is a full name";
}

TEST(Win32PathTest, ShortNameStaysAsGiven) {
  EXPECT_EQ(Win32Path("pictures/明るさ.bmp"), L"pictures/明るさ.bmp");
}

struct TDeviceCase {
  const char* Name;
  bool Reserved;
};

// The rows fix the rule's edges: case does not count, only the last part of the path does, and it
// is read up to its first dot without trailing spaces. So PRN.tar.bmp is a device, while a.CON has
// the word only as its extension and CON\a.bmp only as a folder. One digit from 1 to 9 counts, not
// 0 or 10.
const TDeviceCase DeviceCases[] = {
    {"CON", true},
    {"con", true},
    {"NUL", true},
    {"COM1.bmp", true},
    {"lpt9.bmp", true},
    {"folder\\AUX.bmp", true},
    {"folder/PRN.tar.bmp", true},
    {"CON .bmp", true},
    {"COM\xC2\xB9.bmp", true},
    {"COM0.bmp", false},
    {"COM10.bmp", false},
    {"CONSOLE.bmp", false},
    {"NULL.bmp", false},
    {"a.CON", false},
    {"CON\\a.bmp", false},
};

TEST(Win32PathTest, DeviceNames) {
  for (const TDeviceCase& C : DeviceCases)
    EXPECT_EQ(IsReservedDeviceName(C.Name), C.Reserved) << C.Name;
}

// A folder of the test's own, which each case fills with what it needs.
class Win32Files : public ::testing::Test {
protected:
  TestSupport::TTestFolder Folder{"win32-files-"};
  // Must stay below Folder: members are initialised in the order they are declared, and this one
  // reads Folder.
  const std::string Dir = Folder.Path();
};

TEST_F(Win32Files, Utf8NameIsTheFilesWideName) {
  const std::string Name = Dir + "明るさ 調整-画像.bmp";
  const TBitmap Saved = Picture(3, 2, 7);
  ASSERT_EQ(SaveMessage(Name, Saved), Loads);
  EXPECT_EQ(FolderNames(Dir), std::vector<std::string>{"明るさ 調整-画像.bmp"});
  // The name is spelled in code units here, so a mistake that ToUtf16 and ToUtf8 both make, which
  // would cancel out in the FolderNames check, still shows.
  EXPECT_NE(GetFileAttributesW(
                (ToUtf16(Dir) + L"\u660E\u308B\u3055 \u8ABF\u6574-\u753B\u50CF.bmp").c_str()),
            INVALID_FILE_ATTRIBUTES)
      << "the name on disk is the UTF-16 of the UTF-8 name";
  TBitmap Loaded;
  LoadBmpFromFile(Name, Loaded);
  // The sizes must agree before the bytes are compared, since std::equal reads as many bytes from
  // Loaded as Saved has.
  ASSERT_EQ(Loaded.BitsSize(), Saved.BitsSize());
  EXPECT_TRUE(std::equal(Saved.Bits(), Saved.Bits() + Saved.BitsSize(), Loaded.Bits()));
}

TEST_F(Win32Files, NameLongerThanMaxPathLoadsAndSaves) {
  std::string Name = Dir;
  // Three levels of 100 letters and a slash add 303 characters, past MAX_PATH, while each single
  // name stays under the limit of 255. CreateDirectoryW makes only the last level, so they are
  // made one by one, and through Win32Path because the deeper ones are too long for the plain
  // form.
  for (int Level = 0; Level < 3; ++Level) {
    Name += std::string(100, char('a' + Level));
    ASSERT_TRUE(CreateDirectoryW(Win32Path(Name).c_str(), nullptr)) << GetLastError();
    Name += "/";
  }
  Name += "picture.bmp";
  ASSERT_GT(Name.size(), std::size_t(MAX_PATH));
  ASSERT_EQ(SaveMessage(Name, Picture(2, 2, 1)), Loads);
  EXPECT_EQ(LoadMessage(Name), Loads);
}

// How a case prepares the name it loads and saves: nothing, a folder, a picture, a read-only
// picture, or a picture that another handle holds without sharing.
enum class TSetup { None, Folder, Picture, ReadOnly, HeldUnshared };

struct TRefusalCase {
  const char* Name;
  const char* File; // in the test's folder
  TSetup Setup;
  const char* Load; // with {} for the name; or Loads
  const char* Save; // the same; or Loads
};

// Load and save differ in two rows: a missing file cannot be opened but can be created, and a
// read-only one can be read but not replaced. Device names are expected to be refused even with
// the test's folder in front of them.
const TRefusalCase RefusalCases[] = {
    {"MissingFile", "missing.bmp", TSetup::None, "Cannot open file {}", Loads},
    {"MissingFolder", "none/a.bmp", TSetup::None, "Cannot open file {}", "Cannot create file {}"},
    {"FolderNamedBmp", "x.bmp", TSetup::Folder, "Cannot open file {}", "Cannot create file {}"},
    {"Console", "CON", TSetup::None, "Cannot open file {}", "Cannot create file {}"},
    {"NullDevice", "NUL", TSetup::None, "Cannot open file {}", "Cannot create file {}"},
    {"SerialPortWithExtension", "COM1.bmp", TSetup::None, "Cannot open file {}",
     "Cannot create file {}"},
    {"ReadOnlyFile", "read-only.bmp", TSetup::ReadOnly, Loads, "Cannot create file {}"},
    {"SharingViolation", "held.bmp", TSetup::HeldUnshared, "Cannot open file {}",
     "Cannot create file {}"},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one from Win32Files.
class RefusalTest : public Win32Files, public ::testing::WithParamInterface<TRefusalCase> {};

std::string WithName(std::string Text, const std::string& Name) {
  if (const auto At = Text.find("{}"); At != std::string::npos)
    Text.replace(At, 2, Name);
  return Text;
}

TEST_P(RefusalTest, GivesTheSameTexts) {
  const TRefusalCase& C = GetParam();
  const std::string Name = Dir + C.File;
  const std::wstring Wide = ToUtf16(Name);
  HANDLE Held = INVALID_HANDLE_VALUE;
  TBytes Before;
  if (C.Setup == TSetup::Folder) {
    ASSERT_TRUE(CreateDirectoryW(Wide.c_str(), nullptr));
  }
  if (C.Setup == TSetup::Picture || C.Setup == TSetup::ReadOnly ||
      C.Setup == TSetup::HeldUnshared) {
    SaveBmpToFile(Picture(2, 2, 9), Name);
    // Read before the unshared handle is opened, since afterwards this read would be refused too
    // and give nothing. Before stays empty in the cases without a picture, which skips the
    // comparison below.
    Before = ReadFileBytes(Name);
  }
  if (C.Setup == TSetup::ReadOnly) {
    ASSERT_TRUE(SetFileAttributesW(Wide.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  if (C.Setup == TSetup::HeldUnshared) {
    // Share mode 0 makes every other open for reading or writing fail until this handle is closed,
    // even from the same process.
    Held = CreateFileW(Wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(Held, INVALID_HANDLE_VALUE);
  }

  // The load comes first because the save may create the file: for missing.bmp the load would
  // otherwise succeed.
  EXPECT_EQ(LoadMessage(Name), WithName(C.Load, Name));
  EXPECT_EQ(SaveMessage(Name, Picture(3, 3, 1)), WithName(C.Save, Name));

  // Closed before the bytes are read back, which the handle would block. The two checks above are
  // EXPECT, not ASSERT, so a failure there still gets here.
  if (Held != INVALID_HANDLE_VALUE)
    CloseHandle(Held);
  if (!Before.empty()) {
    EXPECT_EQ(ReadFileBytes(Name), Before) << "a refused save leaves the file as it was";
  }
  if (C.Setup == TSetup::ReadOnly) {
    EXPECT_TRUE(GetFileAttributesW(Wide.c_str()) & FILE_ATTRIBUTE_READONLY);
    // Windows does not delete a read-only file, so the attribute goes before the folder is cleared
    // away.
    SetFileAttributesW(Wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  const std::vector<std::string> Left = FolderNames(Dir);
  // One name is the prepared file or folder, or the missing.bmp that the save created; with no
  // folder to save into there is none.
  EXPECT_LE(Left.size(), 1u) << "a refused save leaves no other file";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
