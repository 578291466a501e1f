#include "BmpStream.h"

#include "Exception.h"
#include "Win32Path.h"

#include <algorithm>
#include <windows.h>

namespace {

// One ReadFile moves at most this much, well within its 32-bit count.
constexpr std::size_t MaxChunk = std::size_t(1) << 30;

HANDLE HandleOf(std::intptr_t Handle) {
  return reinterpret_cast<HANDLE>(Handle);
}

} // namespace

TNamedFileInput::TNamedFileInput(const std::string& FileName) {
  const auto Refuse = [&] { throw Exception("Cannot open file " + FileName); };
  if (IsReservedDeviceName(FileName))
    Refuse();
  // Others may go on reading, writing, renaming or deleting it, as on POSIX.
  const HANDLE File = CreateFileW(Win32Path(FileName).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE)
    Refuse();
  BY_HANDLE_FILE_INFORMATION Info{};
  LARGE_INTEGER Size{};
  if (GetFileType(File) != FILE_TYPE_DISK || !GetFileInformationByHandle(File, &Info) ||
      (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !GetFileSizeEx(File, &Size)) {
    CloseHandle(File);
    Refuse();
  }
  FHandle = reinterpret_cast<std::intptr_t>(File);
  FSize = std::uint64_t(Size.QuadPart);
}

TNamedFileInput::~TNamedFileInput() {
  CloseHandle(HandleOf(FHandle));
}

std::size_t TNamedFileInput::ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) {
  auto* Out = static_cast<std::uint8_t*>(Buffer);
  std::size_t Done = 0;
  while (Done < Count) {
    // The position goes with each read, so no file pointer is shared between reads.
    const std::uint64_t At = Position + Done;
    OVERLAPPED Where{};
    Where.Offset = DWORD(At);
    Where.OffsetHigh = DWORD(At >> 32);
    DWORD Got = 0;
    if (!ReadFile(HandleOf(FHandle), Out + Done, DWORD(std::min(Count - Done, MaxChunk)), &Got,
                  &Where)) {
      if (GetLastError() == ERROR_HANDLE_EOF)
        break;
      throw Exception(BmpMessage::ReadError);
    }
    if (Got == 0)
      break;
    Done += Got;
  }
  return Done;
}
