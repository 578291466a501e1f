#pragma once

// What the Windows file tests share: files made and read through the wide calls, so that the
// names are checked as Windows holds them, and small pictures.

#include "Bitmap.h"
#include "TestFolder.h"
#include "WideText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

namespace Win32Test {

using TBytes = std::vector<std::uint8_t>;

// Writes Bytes to a new file Name (UTF-8); false when the file cannot be made.
inline bool WriteFileBytes(const std::string& Name, const TBytes& Bytes) {
  const HANDLE File = CreateFileW(ToUtf16(Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE)
    return false;
  DWORD Put = 0;
  const bool Written =
      WriteFile(File, Bytes.data(), DWORD(Bytes.size()), &Put, nullptr) && Put == Bytes.size();
  return CloseHandle(File) && Written;
}

// The bytes of the file Name, or nothing when it cannot be opened.
inline TBytes ReadFileBytes(const std::string& Name) {
  const HANDLE File = CreateFileW(ToUtf16(Name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE)
    return {};
  TBytes Bytes;
  std::uint8_t Buffer[65536];
  for (DWORD Got = 0; ReadFile(File, Buffer, sizeof Buffer, &Got, nullptr) && Got > 0;)
    Bytes.insert(Bytes.end(), Buffer, Buffer + Got);
  CloseHandle(File);
  return Bytes;
}

// The names in Folder (UTF-8, ending in "/"), hidden ones too, without "." and "..".
inline std::vector<std::string> FolderNames(const std::string& Folder) {
  std::vector<std::string> Names;
  WIN32_FIND_DATAW Found{};
  const HANDLE Search = FindFirstFileW(ToUtf16(Folder + "*").c_str(), &Found);
  if (Search == INVALID_HANDLE_VALUE)
    return Names;
  do {
    const std::wstring Name = Found.cFileName;
    if (Name != L"." && Name != L"..")
      Names.push_back(ToUtf8(Name));
  } while (FindNextFileW(Search, &Found));
  FindClose(Search);
  return Names;
}

// A 24-bit picture Width x Height whose bytes count up from Seed.
inline TBitmap Picture(int Width, int Height, std::uint8_t Seed) {
  TBitmap B;
  B.SetSize(Width, Height, 24);
  for (std::size_t I = 0; I < B.BitsSize(); ++I)
    B.Bits()[I] = std::uint8_t(Seed + I);
  return B;
}

} // namespace Win32Test
