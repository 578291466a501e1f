// Saves a grey picture of the given size to the given name, so that a test can end the save
// from another process: Win32SaveHelper NAME WIDTH HEIGHT.

#include "Bitmap.h"
#include "BmpWriter.h"
#include "Exception.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int Count, char** Arguments) {
  if (Count != 4) {
    std::fprintf(stderr, "usage: Win32SaveHelper NAME WIDTH HEIGHT\n");
    return 2;
  }
  try {
    TBitmap Bitmap;
    Bitmap.SetSize(std::stoi(Arguments[2]), std::stoi(Arguments[3]), 24);
    std::memset(Bitmap.Bits(), 0x80, Bitmap.BitsSize());
    SaveBmpToFile(Bitmap, Arguments[1]);
  } catch (const Exception& E) {
    std::fprintf(stderr, "%s\n", E.Message().c_str());
    return 1;
  }
  return 0;
}
