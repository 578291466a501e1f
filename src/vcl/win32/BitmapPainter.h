#pragma once

// Painting of bitmaps for the component layer's views and previews (Win32 side, internal).

#include "Bitmap.h"
// Windows' headers come after the layer's, whose names they would otherwise take as macros.
#include "WindowHandle.h"

// Draws Bitmap one picture pixel to one device pixel at Origin (Dc's pixels), clipped to Clip.
// Only the rows and columns inside Clip are read: the visible rows of a 24-bit picture stored as
// it is drawn, and shown in its whole width, go to the device straight from the bitmap's memory,
// as the DIB they already are; any other picture's visible pixels are converted into one band of
// the visible size. An alpha channel is not drawn.
void DrawBitmap(HDC Dc, POINT Origin, const TBitmap& Bitmap, const RECT& Clip);

// The bitmap's place in View: its top-left corner, centred by CentredStart when Center is set.
POINT BitmapOrigin(const RECT& View, const TBitmap& Bitmap, bool Center);
