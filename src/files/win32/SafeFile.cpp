#include "SafeFile.h"

#include "Exception.h"
#include "Win32Path.h"

#include <algorithm>
#include <cstdint>
#include <windows.h>

// windows.h names ReplaceFileW so too; here it means the program's own.
#undef ReplaceFile

namespace {

// One WriteFile moves at most this much.
constexpr std::size_t MaxChunk = std::size_t(8) << 20;
// The temporary files of a save end so, and are hidden; the next save in the folder removes
// any that a save ended before it could.
constexpr wchar_t TempSuffix[] = L".brightness-save";
// Attributes that SetFileAttributesW can give back.
constexpr DWORD SettableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_TEMPORARY;

[[noreturn]] void CannotCreate(const std::string& FileName) {
  throw Exception("Cannot create file " + FileName);
}

[[noreturn]] void WriteError() {
  throw Exception(BmpMessage::WriteError);
}

// A handle closed with it.
class THandle {
public:
  explicit THandle(HANDLE Handle = INVALID_HANDLE_VALUE) : FHandle(Handle) {}
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { Close(); }
  HANDLE Get() const { return FHandle; }
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  // A close that fails may have lost written data.
  bool Close() {
    const bool Closed = !Valid() || CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    return Closed;
  }

private:
  HANDLE FHandle;
};

// Writes at the handle's file pointer.
class THandleOutput : public TBmpOutput {
public:
  explicit THandleOutput(HANDLE Handle) : FHandle(Handle) {}
  void Write(const void* Data, std::size_t Count) override {
    const auto* From = static_cast<const std::uint8_t*>(Data);
    for (std::size_t Done = 0; Done < Count;) {
      DWORD Put = 0;
      if (!WriteFile(FHandle, From + Done, DWORD(std::min(Count - Done, MaxChunk)), &Put,
                     nullptr) ||
          Put == 0)
        WriteError();
      Done += Put;
    }
  }

private:
  HANDLE FHandle;
};

// Counts the bytes Write gives, so that their space can be reserved before writing in place.
class TCountingOutput : public TBmpOutput {
public:
  void Write(const void*, std::size_t Count) override { Bytes += Count; }
  std::uint64_t Bytes = 0;
};

std::wstring FolderOf(const std::wstring& Path) {
  const auto Separator = Path.find_last_of(L"\\/");
  return Separator == std::wstring::npos ? std::wstring() : Path.substr(0, Separator + 1);
}

// Sets or clears the mark that deletes the file when its last handle closes, also when the
// process is ended.
bool MarkForDeletion(HANDLE File, bool Delete) {
  FILE_DISPOSITION_INFO Disposition{};
  Disposition.DeleteFile = Delete;
  return SetFileInformationByHandle(File, FileDispositionInfo, &Disposition, sizeof Disposition);
}

// Removes what saves in Folder left behind; a temporary file that a save still writes is held
// open without sharing, and stays.
void RemoveLeftovers(const std::wstring& Folder) {
  WIN32_FIND_DATAW Found{};
  const HANDLE Search = FindFirstFileW((Folder + L".*" + TempSuffix).c_str(), &Found);
  if (Search == INVALID_HANDLE_VALUE)
    return;
  do {
    if (Found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
      DeleteFileW((Folder + Found.cFileName).c_str());
  } while (FindNextFileW(Search, &Found));
  FindClose(Search);
}

// A new file beside Target, hidden, held without sharing and marked for deletion, so that
// nothing of it stays if the save ends before it takes Target's place.
class TWrittenFile {
public:
  explicit TWrittenFile(const std::wstring& Target) {
    const std::wstring Folder = FolderOf(Target);
    RemoveLeftovers(Folder);
    const std::wstring Stem = Folder + L"." + Target.substr(Folder.size()) + L".";
    // The clock and the process tell saves apart; a name taken already is tried again.
    std::uint64_t Seed = GetTickCount64() ^ (std::uint64_t(GetCurrentProcessId()) << 32);
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
      Seed = Seed * 6364136223846793005u + 1442695040888963407u;
      const std::wstring Name = Stem + std::to_wstring(Seed >> 40) + TempSuffix;
      FFile = CreateFileW(Name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN, nullptr);
      if (FFile != INVALID_HANDLE_VALUE) {
        FName = Name;
        // Where the file system cannot mark it, the hidden name is left to the next save.
        MarkForDeletion(FFile, true);
        return;
      }
      if (GetLastError() != ERROR_FILE_EXISTS)
        return;
    }
  }
  TWrittenFile(const TWrittenFile&) = delete;
  TWrittenFile& operator=(const TWrittenFile&) = delete;
  ~TWrittenFile() {
    if (FFile != INVALID_HANDLE_VALUE)
      CloseHandle(FFile);
    if (!FName.empty())
      DeleteFileW(FName.c_str());
  }
  bool Made() const { return FFile != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return FFile; }

  // Flushes the complete file and renames it over Target: through ReplaceFileW, which keeps
  // the old file's creation time, ACL, attributes and named streams, when Target exists.
  void Replace(const std::string& FileName, const std::wstring& Target, bool Exists,
               DWORD Attributes) {
    if (!FlushFileBuffers(FFile))
      WriteError();
    FILE_BASIC_INFO Basic{};
    Basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // The name must be free to take Target's place: the mark goes, and a new file is no longer
    // hidden. An end from here to the rename leaves the hidden name to the next save.
    if ((!Exists && !SetFileInformationByHandle(FFile, FileBasicInfo, &Basic, sizeof Basic)) ||
        !MarkForDeletion(FFile, false))
      CannotCreate(FileName);
    const bool Closed = CloseHandle(FFile);
    FFile = INVALID_HANDLE_VALUE;
    if (!Closed)
      WriteError();
    constexpr DWORD Move = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    bool Placed = false;
    if (Exists) {
      Placed = ReplaceFileW(Target.c_str(), FName.c_str(), nullptr, 0, nullptr, nullptr);
      // Then the old file is gone already, and the new one must have its name.
      if (!Placed && GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
        Placed = MoveFileExW(FName.c_str(), Target.c_str(), Move);
      // Some systems (Wine) drop the replaced file's attributes.
      if (Placed && GetFileAttributesW(Target.c_str()) != Attributes)
        SetFileAttributesW(Target.c_str(), Attributes & SettableAttributes);
    } else {
      Placed = MoveFileExW(FName.c_str(), Target.c_str(), Move);
    }
    if (!Placed)
      CannotCreate(FileName);
    FName.clear();
  }

private:
  HANDLE FFile = INVALID_HANDLE_VALUE;
  std::wstring FName;
};

// Writes over the open file itself, which keeps everything it has but the bytes.
void WriteInPlace(HANDLE File, const std::function<void(TBmpOutput&)>& Write) {
  LARGE_INTEGER OldSize{};
  if (!GetFileSizeEx(File, &OldSize))
    WriteError();
  TCountingOutput Counter;
  Write(Counter);
  // A full disk fails here, before the first old byte is overwritten.
  if (Counter.Bytes > std::uint64_t(OldSize.QuadPart)) {
    FILE_ALLOCATION_INFO Allocation{};
    Allocation.AllocationSize.QuadPart = LONGLONG(Counter.Bytes);
    if (!SetFileInformationByHandle(File, FileAllocationInfo, &Allocation, sizeof Allocation))
      WriteError();
  }
  THandleOutput Output(File);
  Write(Output);
  LARGE_INTEGER End{};
  End.QuadPart = LONGLONG(Counter.Bytes);
  if (!SetFilePointerEx(File, End, nullptr, FILE_BEGIN) || !SetEndOfFile(File) ||
      !FlushFileBuffers(File))
    WriteError();
}

// The name a handle's file has once links are followed, for the new file to go beside it.
std::wstring FinalPathOf(HANDLE File, const std::wstring& Otherwise) {
  const DWORD Needed = GetFinalPathNameByHandleW(File, nullptr, 0, VOLUME_NAME_DOS);
  if (Needed == 0)
    return Otherwise;
  std::wstring Path(Needed, L'\0');
  const DWORD Length = GetFinalPathNameByHandleW(File, Path.data(), Needed, VOLUME_NAME_DOS);
  if (Length == 0 || Length >= Needed)
    return Otherwise;
  Path.resize(Length);
  return Path;
}

} // namespace

void ReplaceFile(const std::string& FileName, const std::function<void(TBmpOutput&)>& Write) {
  if (IsReservedDeviceName(FileName))
    CannotCreate(FileName);
  std::wstring Target = Win32Path(FileName);
  // Opening it for writing refuses a read-only file, a folder, and a file that another program
  // holds without sharing, as the rename would not.
  THandle Existing(CreateFileW(Target.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION Info{};
  const bool Exists = Existing.Valid();
  if (!Exists && GetLastError() != ERROR_FILE_NOT_FOUND)
    CannotCreate(FileName);
  if (Exists) {
    if (GetFileType(Existing.Get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(Existing.Get(), &Info))
      CannotCreate(FileName);
    Target = FinalPathOf(Existing.Get(), Target);
  }

  // A file with other names is written in place, so that they stay one file; so is a file in a
  // folder that refuses new files.
  if (!Exists || Info.nNumberOfLinks == 1) {
    TWrittenFile Temp(Target);
    if (Temp.Made()) {
      THandleOutput Output(Temp.Handle());
      Write(Output);
      Existing.Close();
      Temp.Replace(FileName, Target, Exists, Info.dwFileAttributes);
      return;
    }
    if (!Exists)
      CannotCreate(FileName);
  }
  WriteInPlace(Existing.Get(), Write);
  if (!Existing.Close())
    WriteError();
}
