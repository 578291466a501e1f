#include "Remap.h"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#define BRIGHTNESS_X86 1
#include <immintrin.h>
#endif

namespace {

using TRemapFunction = void (*)(const std::uint8_t (&Table)[256], const std::uint8_t* Source,
                                std::uint8_t* Dest, std::size_t Count);

#if BRIGHTNESS_X86

// The table's sixteen 16-byte rows, each in both 128-bit lanes since pshufb looks up within a
// lane; each row is stored XORed with the row before it in its half of the table.
struct TAvx2Rows {
  __m256i Delta[16];
};

__attribute__((target("avx2"))) inline TAvx2Rows LoadAvx2Rows(const std::uint8_t (&Table)[256]) {
  TAvx2Rows Rows;
  __m256i Before = _mm256_setzero_si256();
  for (int R = 0; R < 16; ++R) {
    const __m256i Row = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(Table + 16 * R)));
    Rows.Delta[R] = R % 8 == 0 ? Row : _mm256_xor_si256(Row, Before);
    Before = Row;
  }
  return Rows;
}

// Step r looks up X - 16r, which pshufb zeroes once it turns negative, so the XOR of the steps
// stops at the index's own row; the upper half runs the same on X with its top bit flipped.
__attribute__((target("avx2"))) inline __m256i RemapAvx2(const TAvx2Rows& Rows, __m256i X) {
  const __m256i Step = _mm256_set1_epi8(16);
  __m256i Low = X;
  __m256i High = _mm256_xor_si256(X, _mm256_set1_epi8(static_cast<char>(0x80)));
  __m256i LowSum = _mm256_shuffle_epi8(Rows.Delta[0], Low);
  __m256i HighSum = _mm256_shuffle_epi8(Rows.Delta[8], High);
  for (int R = 1; R < 8; ++R) {
    Low = _mm256_sub_epi8(Low, Step);
    High = _mm256_sub_epi8(High, Step);
    LowSum = _mm256_xor_si256(LowSum, _mm256_shuffle_epi8(Rows.Delta[R], Low));
    HighSum = _mm256_xor_si256(HighSum, _mm256_shuffle_epi8(Rows.Delta[R + 8], High));
  }
  return _mm256_blendv_epi8(LowSum, HighSum, X);
}

__attribute__((target("avx2"))) void RemapBytesAvx2(const std::uint8_t (&Table)[256],
                                                    const std::uint8_t* Source, std::uint8_t* Dest,
                                                    std::size_t Count) {
  const TAvx2Rows Rows = LoadAvx2Rows(Table);
  std::size_t I = 0;
  for (; I + 32 <= Count; I += 32) {
    const __m256i X = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source + I));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + I), RemapAvx2(Rows, X));
  }
  if (I < Count) {
    // The tail goes through a local block so that nothing past Count is read or written.
    alignas(32) std::uint8_t Block[32] = {};
    std::memcpy(Block, Source + I, Count - I);
    const __m256i X = _mm256_load_si256(reinterpret_cast<const __m256i*>(Block));
    _mm256_store_si256(reinterpret_cast<__m256i*>(Block), RemapAvx2(Rows, X));
    std::memcpy(Dest + I, Block, Count - I);
  }
}

#define BRIGHTNESS_VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// vpermi2b looks up 128 bytes by the low seven index bits; the top bit picks the half.
BRIGHTNESS_VBMI_TARGET inline __m512i RemapVbmi(__m512i Q0, __m512i Q1, __m512i Q2, __m512i Q3,
                                                __m512i X) {
  const __m512i Low = _mm512_permutex2var_epi8(Q0, X, Q1);
  const __m512i High = _mm512_permutex2var_epi8(Q2, X, Q3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(X), Low, High);
}

BRIGHTNESS_VBMI_TARGET inline void RemapMaskedVbmi(__m512i Q0, __m512i Q1, __m512i Q2, __m512i Q3,
                                                   const std::uint8_t* Source, std::uint8_t* Dest,
                                                   std::size_t Count) {
  // Masked lanes are neither read nor written, so a short block needs no copy.
  const __mmask64 Lanes = ~std::uint64_t(0) >> (64 - Count);
  const __m512i X = _mm512_maskz_loadu_epi8(Lanes, Source);
  _mm512_mask_storeu_epi8(Dest, Lanes, RemapVbmi(Q0, Q1, Q2, Q3, X));
}

BRIGHTNESS_VBMI_TARGET void RemapBytesAvx512Vbmi(const std::uint8_t (&Table)[256],
                                                 const std::uint8_t* Source, std::uint8_t* Dest,
                                                 std::size_t Count) {
  const __m512i Q0 = _mm512_loadu_si512(Table);
  const __m512i Q1 = _mm512_loadu_si512(Table + 64);
  const __m512i Q2 = _mm512_loadu_si512(Table + 128);
  const __m512i Q3 = _mm512_loadu_si512(Table + 192);
  // Stores that straddle cache lines cost as much as the remap itself, so the stores are aligned.
  std::size_t I = (64 - reinterpret_cast<std::uintptr_t>(Dest) % 64) % 64;
  if (I > Count)
    I = Count;
  if (I > 0)
    RemapMaskedVbmi(Q0, Q1, Q2, Q3, Source, Dest, I);
  for (; I + 64 <= Count; I += 64) {
    const __m512i X = _mm512_loadu_si512(Source + I);
    _mm512_store_si512(Dest + I, RemapVbmi(Q0, Q1, Q2, Q3, X));
  }
  if (I < Count)
    RemapMaskedVbmi(Q0, Q1, Q2, Q3, Source + I, Dest + I, Count - I);
}

#endif

bool Supported(TRemapPath Path) {
  switch (Path) {
  case TRemapPath::Scalar:
    return true;
#if BRIGHTNESS_X86
  case TRemapPath::Avx2:
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  case TRemapPath::Avx512Vbmi:
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
#else
  case TRemapPath::Avx2:
  case TRemapPath::Avx512Vbmi:
    return false;
#endif
  }
  return false;
}

TRemapFunction FunctionFor(TRemapPath Path) {
  switch (Path) {
#if BRIGHTNESS_X86
  case TRemapPath::Avx2:
    return RemapBytesAvx2;
  case TRemapPath::Avx512Vbmi:
    return RemapBytesAvx512Vbmi;
#endif
  default:
    return RemapBytesScalar;
  }
}

struct TDispatch {
  TRemapPath Path;
  TRemapFunction Function;
};

TDispatch& Dispatch() {
  static TDispatch Chosen = [] {
    for (TRemapPath Path : {TRemapPath::Avx512Vbmi, TRemapPath::Avx2})
      if (Supported(Path))
        return TDispatch{Path, FunctionFor(Path)};
    return TDispatch{TRemapPath::Scalar, RemapBytesScalar};
  }();
  return Chosen;
}

} // namespace

void RemapBytesScalar(const std::uint8_t (&Table)[256], const std::uint8_t* Source,
                      std::uint8_t* Dest, std::size_t Count) {
  std::size_t I = 0;
  // All eight lookups come before the stores: a store could change a later source byte as far as
  // the compiler knows, so interleaving them would serialise every lookup behind a store.
  for (; I + 8 <= Count; I += 8) {
    const std::uint8_t* From = Source + I;
    const std::uint8_t B0 = Table[From[0]], B1 = Table[From[1]], B2 = Table[From[2]],
                       B3 = Table[From[3]], B4 = Table[From[4]], B5 = Table[From[5]],
                       B6 = Table[From[6]], B7 = Table[From[7]];
    std::uint8_t* To = Dest + I;
    To[0] = B0;
    To[1] = B1;
    To[2] = B2;
    To[3] = B3;
    To[4] = B4;
    To[5] = B5;
    To[6] = B6;
    To[7] = B7;
  }
  for (; I < Count; ++I)
    Dest[I] = Table[Source[I]];
}

void RemapBytes(const std::uint8_t (&Table)[256], const std::uint8_t* Source, std::uint8_t* Dest,
                std::size_t Count) {
  Dispatch().Function(Table, Source, Dest, Count);
}

TRemapPath ActiveRemapPath() {
  return Dispatch().Path;
}

bool ForceRemapPath(TRemapPath Path) {
  if (!Supported(Path))
    return false;
  Dispatch() = {Path, FunctionFor(Path)};
  return true;
}
