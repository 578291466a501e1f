#pragma once

// The picture dialogs' preview as every platform shows it: the pane beside the file list (its
// label, its "Preview" button and the picture box) and the "Preview" window that the button opens.

#include "BmpThumbnail.h"

#include <cstdint>
#include <string>

inline constexpr const char* PicturePaneName = "Picture preview";
inline constexpr const char* PictureLabelNone = "Picture:";
inline constexpr const char* PictureBoxNone = "(None)";
// The button's tip and name, and the window's title.
inline constexpr const char* PreviewCaption = "Preview";

// The Preview window's smallest inside, at 96 dpi: a tiny picture still gets a window whose
// caption can be read and caught. A picture larger than three quarters of the screen's work area
// is shown scaled down to that.
inline constexpr int PreviewWindowMinWidth = 320;
inline constexpr int PreviewWindowMinHeight = 240;
TThumbnailSize PreviewWindowRoom(int AreaWidth, int AreaHeight);

// The thumbnail of the picture file at Path that fits the room; whatever the file is, the dialog
// goes on, and an empty one says that it shows nothing.
TBmpThumbnail ReadPictureThumbnail(const std::string& Path, int RoomWidth, int RoomHeight) noexcept;

// The button's glyph, a framed landscape with a sun, the same on every platform.
inline constexpr int PictureGlyphSize = 16;
// 0xAARRGGBB, its alpha either 0 or 255.
std::uint32_t PictureGlyphPixel(int X, int Y);

// What the pane shows for the file that the dialog names: nothing, or the thumbnail of the room
// the picture box has and the picture's size. Only the thumbnail is held, never the picture.
class TPicturePreview {
public:
  // Follows the name the dialog shows now; true when the pane shows something else.
  bool Select(const std::string& Path, int RoomWidth, int RoomHeight);
  // The box has new room: true when the thumbnail was read anew for it.
  bool Fit(int RoomWidth, int RoomHeight);

  // A picture is shown, and the Preview window can show it.
  bool Shows() const noexcept { return !FPicture.Bitmap.Empty(); }
  // "Picture:", or the picture's size: " (640x480)".
  std::string Label() const;
  const TBitmap& Thumbnail() const noexcept { return FPicture.Bitmap; }
  const std::string& Path() const noexcept { return FPath; }

private:
  std::string FPath;
  TBmpThumbnail FPicture;
};
