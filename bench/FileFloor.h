#pragma once

// The plain file calls the file benchmarks are measured against, each platform's with the calls
// its program uses (posix/, win32/), and the folders the benchmarks' files live in.

#include "Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace FileFloor {

// A new folder under the system's temporary folder; the program ends when none can be made.
std::string MakeFolder(const std::string& Prefix);
// The whole file into Buffer, allocated afresh for its size, as a load reads.
void ReadInto(const std::string& Name, TPixelBuffer& Buffer);
// The file's first Count bytes; fewer when it cannot be read.
std::vector<std::uint8_t> ReadHead(const std::string& Name, std::size_t Count);

// A new file written from its start, replacing any of that name.
class TPlainFile {
public:
  explicit TPlainFile(const std::string& Name);
  ~TPlainFile();
  TPlainFile(const TPlainFile&) = delete;
  TPlainFile& operator=(const TPlainFile&) = delete;
  // False when the bytes could not all be written.
  bool Write(const void* Data, std::size_t Count);
  // Ends with the flush a save ends with; false when the file could not be written.
  bool FlushAndClose();

private:
  std::string FName;
  std::intptr_t FHandle; // a descriptor, or a Windows HANDLE
};

} // namespace FileFloor
