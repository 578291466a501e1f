#include "Picture.h"

#include "Exception.h"

// Placeholder until the BMP reader and writer land.
void TPicture::LoadFromFile(const std::string& FileName) {
  throw Exception("Cannot open file " + FileName);
}

void TPicture::SaveToFile(const std::string& FileName) const {
  throw Exception("Cannot create file " + FileName);
}
