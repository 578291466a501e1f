/*
 * Keeps the picture dialogs' preview in step with the chosen file and the room for it. Select
 * reads a thumbnail for a new path, Fit reads it again when the room calls for another size, and
 * Label describes the result.
 */
#include "PicturePreview.h"

#include "Picture.h"

namespace {

// One letter a pixel: edge, sky, sun, green hill, and '.' clear.
constexpr const char* Glyph[PictureGlyphSize] = {
    "................", "................", ".kkkkkkkkkkkkkk.", ".kssssssssssssk.",
    ".ksssssssyyyssk.", ".ksssssssyyyssk.", ".ksssssssyyyssk.", ".ksssssgssssssk.",
    ".ksssgggsssgssk.", ".kssgggggsgggsk.", ".ksgggggggggggk.", ".kggggggggggggk.",
    ".kggggggggggggk.", ".kkkkkkkkkkkkkk.", "................", "................",
};

} // namespace

// Multiplying first keeps the precision: 1366 gives 4098 / 4 = 1024.
TThumbnailSize PreviewWindowRoom(int AreaWidth, int AreaHeight) {
  return {AreaWidth * 3 / 4, AreaHeight * 3 / 4};
}

std::uint32_t PictureGlyphPixel(int X, int Y) {
  // X and Y must both lie in 0 to 15, as nothing checks them; the row comes first.
  switch (Glyph[Y][X]) {
  case 'k':
    return 0xFF404040;
  case 's':
    return 0xFFC8E6FF;
  case 'y':
    return 0xFFFAC800;
  case 'g':
    return 0xFF288C28;
  default:
    return 0;
  }
}

bool TPicturePreview::Select(const std::string& Path, int RoomWidth, int RoomHeight) {
  // The same path is not read again, even with other room; that is left to Fit. A failed read is
  // remembered too, as an empty thumbnail.
  if (Path == FPath)
    return false;
  FPath = Path;
  FPicture = ReadPictureThumbnail(FPath, RoomWidth, RoomHeight);
  return true;
}

bool TPicturePreview::Fit(int RoomWidth, int RoomHeight) {
  if (!Shows())
    return false;
  // Works from the picture's full size, not the thumbnail's, so the file is read only when the
  // result would differ in size.
  const TThumbnailSize Wanted =
      ThumbnailSize(FPicture.Width, FPicture.Height, RoomWidth, RoomHeight);
  if (Wanted.Width == Thumbnail().Width() && Wanted.Height == Thumbnail().Height())
    return false;
  TBmpThumbnail Again = ReadPictureThumbnail(FPath, RoomWidth, RoomHeight);
  // A file that no longer reads keeps the thumbnail it had.
  if (Again.Bitmap.Empty())
    return false;
  FPicture = std::move(Again);
  return true;
}

TBmpThumbnail ReadPictureThumbnail(const std::string& Path, int RoomWidth,
                                   int RoomHeight) noexcept {
  try {
    return LoadPictureThumbnail(Path, RoomWidth, RoomHeight);
  } catch (...) {
    return {};
  }
}

std::string TPicturePreview::Label() const {
  if (!Shows())
    return PictureLabelNone;
  return " (" + std::to_string(FPicture.Width) + "x" + std::to_string(FPicture.Height) + ")";
}
