#pragma once

#include <cstddef>
#include <cstdint>

// The forms of the byte remap; all give the same bytes as Scalar.
enum class TRemapPath { Scalar, Avx2, Avx512Vbmi };

// Dest[i] = Table[Source[i]] for Count bytes; Source and Dest may be the same, never overlap otherwise.
void RemapBytes(const std::uint8_t (&Table)[256], const std::uint8_t* Source, std::uint8_t* Dest,
                std::size_t Count);

// The plain loop that every faster form is checked against.
void RemapBytesScalar(const std::uint8_t (&Table)[256], const std::uint8_t* Source,
                      std::uint8_t* Dest, std::size_t Count);

// The form RemapBytes uses: the best this processor runs, unless forced.
TRemapPath ActiveRemapPath();
// A seam for the tests and benchmarks that prove and time each form; the program never calls it.
// Makes RemapBytes use Path; false when this processor cannot run it.
bool ForceRemapPath(TRemapPath Path);
