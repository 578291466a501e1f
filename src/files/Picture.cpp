#include "Picture.h"

#include "BmpReader.h"
#include "BmpWriter.h"
#include "Exception.h"
#include "FileName.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// The text after the last "." of the name's last component, as it is written there.
std::string ExtensionOf(const std::string& FileName) {
  const auto Dot = FileName.rfind('.');
  if (Dot == std::string::npos || Dot < FileNameStart(FileName))
    return {};
  return FileName.substr(Dot + 1);
}

std::string Lower(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Text;
}

// Icons and metafiles have no reader here, so they are refused like any unknown kind.
void RefuseUnlessBitmapName(const std::string& FileName) {
  const std::string Extension = ExtensionOf(FileName);
  if (Lower(Extension) != "bmp")
    throw Exception("Unknown picture file extension (." + Extension + ")");
}

} // namespace

void TPicture::LoadFromFile(const std::string& FileName) {
  RefuseUnlessBitmapName(FileName);
  TBitmap Fresh;
  LoadBmpFromFile(FileName, Fresh);
  FBitmap = std::move(Fresh);
  Changed();
}

void TPicture::SaveToFile(const std::string& FileName) const {
  SaveBmpToFile(FBitmap, FileName);
}

TBmpThumbnail LoadPictureThumbnail(const std::string& FileName, int MaxWidth, int MaxHeight) {
  RefuseUnlessBitmapName(FileName);
  return LoadBmpThumbnailFromFile(FileName, MaxWidth, MaxHeight);
}
