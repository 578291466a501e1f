#pragma once

// Where picture pixels land when a picture is scaled or centred: one rule for the views and the
// painter; thumbnails average instead (BoxReduction.h).

#include <cstdint>

// The picture index under the centre of target pixel Offset, for Source pixels over Target ones.
inline int SourceIndex(std::int64_t Offset, std::int64_t Target, std::int64_t Source) {
  return int((2 * Offset + 1) * Source / (2 * Target));
}

// Where a picture of Size pixels starts inside Room pixels when centred, dividing toward zero;
// negative when the picture is the larger.
constexpr int CentredStart(int Room, int Size) {
  return (Room - Size) / 2;
}
