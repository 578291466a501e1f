#include "Remap.h"

namespace {

TRemapPath Active = TRemapPath::Scalar;

} // namespace

void RemapBytesScalar(const std::uint8_t (&Table)[256], const std::uint8_t* Source,
                      std::uint8_t* Dest, std::size_t Count) {
  for (std::size_t I = 0; I < Count; ++I)
    Dest[I] = Table[Source[I]];
}

void RemapBytes(const std::uint8_t (&Table)[256], const std::uint8_t* Source, std::uint8_t* Dest,
                std::size_t Count) {
  RemapBytesScalar(Table, Source, Dest, Count);
}

TRemapPath ActiveRemapPath() { return Active; }

bool ForceRemapPath(TRemapPath Path) {
  if (Path != TRemapPath::Scalar)
    return false;
  Active = Path;
  return true;
}
