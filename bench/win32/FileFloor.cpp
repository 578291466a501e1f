/*
 * Does the benchmarks' file work with plain Win32 calls, file names being converted to UTF-16 for
 * them. ReadInto and ReadHead share one loop that reads by position, while TPlainFile writes
 * onward from the handle's own file position. FlushAndClose comes after the last Write and leaves
 * the handle invalid, so the destructor then does nothing.
 */
#include "FileFloor.h"

#include "WideText.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <windows.h>

namespace FileFloor {

namespace {

HANDLE HandleOf(std::intptr_t Handle) {
  return reinterpret_cast<HANDLE>(Handle);
}

HANDLE OpenForReading(const std::string& Name) {
  return CreateFileW(ToUtf16(Name).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads by position, as a load does.
std::size_t ReadAt(HANDLE File, std::uint64_t Position, std::uint8_t* Into, std::size_t Count) {
  std::size_t Done = 0;
  while (Done < Count) {
    OVERLAPPED Where{};
    // The 64-bit position goes in as two halves: 5 GiB (5368709120) gives Offset 1073741824 and
    // OffsetHigh 1.
    Where.Offset = DWORD(Position + Done);
    Where.OffsetHigh = DWORD((Position + Done) >> 32);
    DWORD Got = 0;
    // ReadFile takes a 32-bit count, so a larger request goes in pieces: 2.5 GiB as 1, 1 and 0.5
    // GiB.
    const DWORD Chunk = DWORD(std::min<std::size_t>(Count - Done, std::size_t(1) << 30));
    if (!ReadFile(File, Into + Done, Chunk, &Got, &Where) || Got == 0)
      break;
    Done += Got;
  }
  return Done;
}

} // namespace

std::string MakeFolder(const std::string& Prefix) {
  const std::filesystem::path Temp = std::filesystem::temp_directory_path();
  for (DWORD Attempt = 0; Attempt < 100; ++Attempt) {
    const std::filesystem::path Folder =
        Temp / (Prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(Attempt));
    // Creation fails when the name is taken, so a folder left by an earlier process with the same
    // id is passed over for the next number.
    if (CreateDirectoryW(Folder.wstring().c_str(), nullptr))
      return ToUtf8(Folder.wstring());
  }
  std::abort();
}

void ReadInto(const std::string& Name, TPixelBuffer& Buffer) {
  const HANDLE File = OpenForReading(Name);
  LARGE_INTEGER Size{};
  GetFileSizeEx(File, &Size);
  Buffer.Allocate(std::size_t(Size.QuadPart));
  ReadAt(File, 0, Buffer.Data(), Buffer.Size());
  CloseHandle(File);
}

std::vector<std::uint8_t> ReadHead(const std::string& Name, std::size_t Count) {
  std::vector<std::uint8_t> Head(Count);
  const HANDLE File = OpenForReading(Name);
  Head.resize(ReadAt(File, 0, Head.data(), Count));
  CloseHandle(File);
  return Head;
}

TPlainFile::TPlainFile(const std::string& Name) : FName(Name) {
  FHandle =
      reinterpret_cast<std::intptr_t>(CreateFileW(ToUtf16(Name).c_str(), GENERIC_WRITE, 0, nullptr,
                                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TPlainFile::~TPlainFile() {
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so that is the value tested.
  if (HandleOf(FHandle) != INVALID_HANDLE_VALUE)
    CloseHandle(HandleOf(FHandle));
}

bool TPlainFile::Write(const void* Data, std::size_t Count) {
  const auto* From = static_cast<const std::uint8_t*>(Data);
  for (std::size_t Done = 0; Done < Count;) {
    DWORD Put = 0;
    // At most 8 MiB a call: 20 MiB goes out as 8, 8 and 4.
    const DWORD Chunk = DWORD(std::min<std::size_t>(Count - Done, std::size_t(8) << 20));
    if (!WriteFile(HandleOf(FHandle), From + Done, Chunk, &Put, nullptr) || Put == 0)
      return false;
    Done += Put;
  }
  return true;
}

bool TPlainFile::FlushAndClose() {
  const bool Flushed = FlushFileBuffers(HandleOf(FHandle));
  const bool Closed = CloseHandle(HandleOf(FHandle));
  FHandle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  return Flushed && Closed;
}

} // namespace FileFloor
