#pragma once

// Builds the bytes of small BMP files for the window tests, and reads files back.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// One pixel as a 24-bit file stores it: blue, green, red.
using TBgr = std::array<std::uint8_t, 3>;
// The colour of the pixel at column X of row Y counted from the top.
using TPixelAt = std::function<TBgr(int X, int Y)>;

inline void PutLe(QByteArray& Bytes, std::uint32_t Value, int Size) {
  for (int I = 0; I < Size; ++I)
    Bytes.append(char((Value >> (8 * I)) & 0xFF));
}

inline int Stride(int Width, int BitCount) {
  return (Width * BitCount + 31) / 32 * 4;
}

inline int Stride24(int Width) {
  return Stride(Width, 24);
}

// The 54 header bytes of an uncompressed file of BitCount bits a pixel; a negative height means
// rows top-down.
inline QByteArray BmpHeaders(int Width, int Height, int BitCount,
                             std::uint32_t PelsPerMeter = 2835) {
  const std::uint32_t Rows = std::uint32_t(Height < 0 ? -Height : Height);
  const std::uint32_t Image = std::uint32_t(Stride(Width, BitCount)) * Rows;
  QByteArray Bytes("BM");
  PutLe(Bytes, 54 + Image, 4);
  PutLe(Bytes, 0, 4);
  PutLe(Bytes, 54, 4);
  PutLe(Bytes, 40, 4);
  PutLe(Bytes, std::uint32_t(Width), 4);
  PutLe(Bytes, std::uint32_t(Height), 4);
  PutLe(Bytes, 1, 2);
  PutLe(Bytes, std::uint32_t(BitCount), 2);
  PutLe(Bytes, 0, 4);
  PutLe(Bytes, Image, 4);
  PutLe(Bytes, PelsPerMeter, 4);
  PutLe(Bytes, PelsPerMeter, 4);
  PutLe(Bytes, 0, 4);
  PutLe(Bytes, 0, 4);
  return Bytes;
}

inline QByteArray Bmp24Headers(int Width, int Height, std::uint32_t PelsPerMeter = 2835) {
  return BmpHeaders(Width, Height, 24, PelsPerMeter);
}

// The pixel rows in file order, each padded with zeros to a multiple of four bytes.
inline QByteArray Bmp24Rows(int Width, int Height, const TPixelAt& Pixel) {
  const int Rows = Height < 0 ? -Height : Height;
  QByteArray Bytes;
  for (int FileRow = 0; FileRow < Rows; ++FileRow) {
    const int Y = Height < 0 ? FileRow : Rows - 1 - FileRow;
    for (int X = 0; X < Width; ++X)
      for (std::uint8_t Channel : Pixel(X, Y))
        Bytes.append(char(Channel));
    Bytes.append(QByteArray(Stride24(Width) - Width * 3, '\0'));
  }
  return Bytes;
}

inline QByteArray Bmp24(int Width, int Height, const TPixelAt& Pixel) {
  return Bmp24Headers(Width, Height) + Bmp24Rows(Width, Height, Pixel);
}

// A picture whose every byte differs from its neighbours, with values near both ends of 0..255.
inline TBgr Gradient(int X, int Y) {
  return {std::uint8_t(7 + 40 * X + 3 * Y), std::uint8_t(250 - 11 * X - 17 * Y),
          std::uint8_t(90 + 23 * X + 31 * Y)};
}

inline bool WriteBytes(const QString& Path, const QByteArray& Bytes) {
  QFile File(Path);
  return File.open(QIODevice::WriteOnly | QIODevice::Truncate) && File.write(Bytes) == Bytes.size();
}

inline QByteArray ReadBytes(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}
