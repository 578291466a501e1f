#pragma once

// Painting of bitmaps for the component layer's views and previews (Qt side, internal).

#include "Bitmap.h"

#include <QPainter>
#include <QRect>

// Draws Bitmap over Target, each target pixel taking the picture pixel under its centre, without
// smoothing. Only the rows and columns that land inside Exposed are read: unscaled 24-bit rows are
// drawn from their memory (a transformed bitmap's visible pixels put through its transform first),
// everything else converted one visible row at a time. The picture is opaque: an alpha channel is
// not drawn.
void DrawBitmap(QPainter& Painter, const QRect& Target, const TBitmap& Bitmap,
                const QRect& Exposed);

// Draws Bitmap one picture pixel to one device pixel, whatever the screen's scale, inside View
// (the painter's logical coordinates) as the painter maps it to device pixels, clipped to it;
// with Center, placed in those device pixels by CentredStart.
void DrawBitmapAtDevicePixels(QPainter& Painter, const QRect& View, const TBitmap& Bitmap,
                              bool Center, const QRect& Exposed);
