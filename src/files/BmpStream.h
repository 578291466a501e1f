#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The messages a BMP file is refused or fails to be written with.
namespace BmpMessage {
inline constexpr const char* NotValid = "Bitmap image is not valid";
inline constexpr const char* ReadError = "Stream read error";
inline constexpr const char* WriteError = "Stream write error";
} // namespace BmpMessage

// Bytes a BMP file is read from, by position, so that a header cannot move the reader outside.
class TBmpInput {
public:
  virtual ~TBmpInput() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies up to Count bytes from Position into Buffer; returns how many the input holds there.
  virtual std::size_t ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) = 0;
};

// A regular file opened by name for reading by position, closed with the input; each platform's
// home (posix/, win32/) opens and reads it. Refuses a file that cannot be opened, or is not a
// regular file, with "Cannot open file <name>".
class TNamedFileInput : public TBmpInput {
public:
  explicit TNamedFileInput(const std::string& FileName);
  ~TNamedFileInput() override;
  TNamedFileInput(const TNamedFileInput&) = delete;
  TNamedFileInput& operator=(const TNamedFileInput&) = delete;
  std::uint64_t Size() const override { return FSize; }
  // A failing read is "Stream read error"; the end of the file is a short count.
  std::size_t ReadAt(std::uint64_t Position, void* Buffer, std::size_t Count) override;

private:
  std::intptr_t FHandle; // a descriptor, or a Windows HANDLE
  std::uint64_t FSize = 0;
};

// Where a BMP file is written to.
class TBmpOutput {
public:
  virtual ~TBmpOutput() = default;
  // Writes all Count bytes or raises "Stream write error".
  virtual void Write(const void* Data, std::size_t Count) = 0;
};
