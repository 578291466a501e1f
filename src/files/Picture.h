#pragma once

#include "Bitmap.h"
#include "BmpThumbnail.h"

#include <functional>
#include <string>

// A picture as an image view holds it: a bitmap, read from and written to files, that tells its
// holder when it has been replaced.
class TPicture {
public:
  TBitmap& Bitmap() noexcept { return FBitmap; }
  const TBitmap& Bitmap() const noexcept { return FBitmap; }

  // Reads FileName as a BMP file, refusing any extension but "bmp"; on failure the picture is
  // unchanged.
  void LoadFromFile(const std::string& FileName);
  // Writes the bitmap as an uncompressed BMP; an existing file is replaced only by a whole new one.
  void SaveToFile(const std::string& FileName) const;

  // Tells the holder (an image view) that the picture was replaced.
  void Changed() {
    if (OnChange)
      OnChange();
  }
  std::function<void()> OnChange;

private:
  TBitmap FBitmap;
};

// Reads FileName as TPicture::LoadFromFile would, refusing the same files, but only at the size
// that fits MaxWidth x MaxHeight.
TBmpThumbnail LoadPictureThumbnail(const std::string& FileName, int MaxWidth, int MaxHeight);
