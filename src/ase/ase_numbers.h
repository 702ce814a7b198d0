// Reading decimal numbers from ASE text, inline for the reader's inner loops: the short
// fixed-point decimals of exports directly, anything else through the general conversion.
// Results are those of strtod's syntax (a leading '+', no hex forms) through std::from_chars,
// bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tervalo::ase_numbers {

// The longest prefix of [p, end) that strtod would take, converted to the nearest value of the
// type (infinity or zero where it overflows or underflows); p when there is none.
const char* ParseGeneralPrefix(const char* p, const char* end, float* out);
const char* ParseGeneralPrefix(const char* p, const char* end, double* out);

// Powers of ten that T holds exactly, and the largest integer below which every integer is
// exact in T: their quotient, one correctly rounded division, is then the correctly rounded
// value of the decimal, the same bits std::from_chars gives.
template <typename T>
struct ExactDecimal;
template <>
struct ExactDecimal<float> {
  static constexpr int kMaxPower = 10;
  static constexpr std::uint64_t kMaxMantissa = std::uint64_t{1} << 24;
  static constexpr float kPowers[kMaxPower + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                   1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};
template <>
struct ExactDecimal<double> {
  static constexpr int kMaxPower = 22;
  static constexpr std::uint64_t kMaxMantissa = std::uint64_t{1} << 53;
  static constexpr double kPowers[kMaxPower + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};

inline constexpr std::uint64_t kPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                                  100000, 1000000, 10000000, 100000000};

// The value of eight decimal digits held one a byte (0 to 9, the first in the lowest byte):
// pairs, then quadruples, then the whole, each step one multiplication.
inline std::uint64_t EightDigitsValue(std::uint64_t v) {
  v = v * 10 + (v >> 8);
  return (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
}

// Appends the run of decimal digits at s to *mantissa (wrapping where it overflows: callers
// count the digits) and returns the end of the run.
inline const char* AppendDigits(const char* s, const char* end, std::uint64_t* mantissa) {
  std::uint64_t m = *mantissa;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight bytes at a time without a branch per digit. A byte is a digit when neither adding
  // 0x46 nor taking 0x30 from it sets its top bit; the carries and borrows of a byte that is no
  // digit only reach the bytes after it, which are not looked at.
  while (end - s >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, s, 8);
    const std::uint64_t values = chunk - 0x3030303030303030ull;
    const std::uint64_t other = ((chunk + 0x4646464646464646ull) | values) & 0x8080808080808080ull;
    if (other == 0) {
      m = m * kPowersOfTen[8] + EightDigitsValue(values);
      s += 8;
      continue;
    }
    const int n = __builtin_ctzll(other) / 8;
    if (n != 0) {
      // The n digits moved to the top bytes; the zero bytes below them are leading zeros.
      m = m * kPowersOfTen[n] + EightDigitsValue(values << (8 * (8 - n)));
    }
    *mantissa = m;
    return s + n;
  }
#endif
  while (s < end && static_cast<unsigned char>(*s - '0') < 10) {
    m = m * 10 + static_cast<unsigned char>(*s - '0');
    ++s;
  }
  *mantissa = m;
  return s;
}

// The value of the first n digits (1 to 8) of the eight bytes at p, which must all be readable.
inline std::uint64_t LeadingDigitsValue(const char* p, unsigned n) {
  std::uint64_t chunk;
  std::memcpy(&chunk, p, 8);
  // The n digits moved to the top bytes; the zero bytes below them are leading zeros.
  return EightDigitsValue((chunk - 0x3030303030303030ull) << (8 * (8 - n)));
}

// mantissa / 10^fraction rounded once to T, for mantissa at most ExactDecimal<T>::kMaxMantissa
// and fraction at most 8: the value std::from_chars gives for those digits.
template <typename T>
inline T ShortDecimalQuotient(std::uint64_t mantissa, unsigned fraction) {
  // Both operands are exact in T, so the one correctly rounded division is the decimal's value.
  return static_cast<T>(mantissa) / ExactDecimal<T>::kPowers[fraction];
}
template <>
inline float ShortDecimalQuotient<float>(std::uint64_t mantissa, unsigned fraction) {
  // A product in double by the double nearest 10^-fraction, rounded to float, is the correctly
  // rounded quotient for every such mantissa and fraction (all 151 million pairs compared with
  // the division), and a multiplication costs a fraction of a division. Zero stays zero.
  static constexpr double kInverses[9] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
  return static_cast<float>(static_cast<double>(mantissa) * kInverses[fraction]);
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The exporters' own number, "[-]d.dddd" with a whitespace byte after it, checked and read from
// one eight-byte load; p must have 9 readable bytes. The float ParseShortDecimal gives for the
// same bytes; false, with nothing written, for any other form.
[[gnu::always_inline]] inline bool ParseFourPlaceWord(const char* p, float* out,
                                                      const char** next) {
  const unsigned sign = p[0] == '-' ? 1u : 0u;
  std::uint64_t chunk;
  std::memcpy(&chunk, p + sign, 8);
  const unsigned point = static_cast<unsigned>(chunk >> 8) & 0xFFu;
  const unsigned after = static_cast<unsigned>(chunk >> 48) & 0xFFu;
  // With the point made a '0', bytes 0 to 5 must all be digits. As in AppendDigits, the carries
  // and borrows of a byte that is no digit reach only the bytes after it, so the lowest such
  // byte is always marked; when there is none the bytes' values are the digits.
  chunk ^= std::uint64_t{'.' ^ '0'} << 8;
  const std::uint64_t values = chunk - 0x3030303030303030ull;
  const std::uint64_t other = ((chunk + 0x4646464646464646ull) | values) & 0x0000808080808080ull;
  if ((other | (point ^ '.')) != 0 || !(after == ' ' || after - '\t' <= '\r' - '\t')) return false;
  // d2 d3 d4 d5 (bytes 2 to 5) to d2d3 and d4d5, then d2d3d4d5; the whole digit in front.
  std::uint64_t fraction = (values >> 16) & 0x0000000F0F0F0F0Full;
  fraction = (fraction * 10 + (fraction >> 8)) & 0x00FF00FFull;
  fraction = (fraction & 0xFFu) * 100 + (fraction >> 16);
  const std::uint64_t mantissa = (values & 0xFu) * 10000 + fraction;
  const float value = ShortDecimalQuotient<float>(mantissa, 4);
  *out = sign != 0 ? -value : value;
  *next = p + sign + 6;
  return true;
}
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// One to seven digits with a whitespace byte after them ("160", a frame time or an index read
// as a number), from one eight-byte load; p must have 8 readable bytes. The float
// ParseShortDecimal gives for the same bytes (every such integer is exact in a float); false,
// with nothing written, for any other form.
[[gnu::always_inline]] inline bool ParseIntegerWord(const char* p, float* out, const char** next) {
  std::uint64_t chunk;
  std::memcpy(&chunk, p, 8);
  const std::uint64_t values = chunk - 0x3030303030303030ull;
  const std::uint64_t other = ((chunk + 0x4646464646464646ull) | values) & 0x8080808080808080ull;
  // The first byte that is no digit (as in AppendDigits, always marked; the eighth byte when
  // all are) must be whitespace.
  const unsigned n = static_cast<unsigned>(__builtin_ctzll(other | (std::uint64_t{1} << 63))) / 8;
  const unsigned after = static_cast<unsigned>(chunk >> (8 * n)) & 0xFFu;
  if (n == 0 || !(after == ' ' || after - '\t' <= '\r' - '\t')) return false;
  *out = static_cast<float>(LeadingDigitsValue(p, n));
  *next = p + n;
  return true;
}
#endif

#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The common number, [sign] up to eight digits [. up to eight digits], read from one block of
// sixteen bytes without a branch per byte; p must have 24 readable bytes. False, with nothing
// written, for any other form or one that does not end inside the block.
template <typename T>
[[gnu::always_inline]] inline bool ParseShortDecimal(const char* p, T* out, const char** next) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i values = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const unsigned digits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)));
  const unsigned sign = (p[0] == '-' || p[0] == '+') ? 1u : 0u;
  const unsigned whole = static_cast<unsigned>(__builtin_ctz(~(digits >> sign)));
  unsigned at = sign + whole;  // at most 16
  unsigned fraction = 0;
  if (at < 16 && p[at] == '.') {
    fraction = static_cast<unsigned>(__builtin_ctz(~(digits >> (at + 1))));
    at += 1 + fraction;
  }
  // The byte that ends the number must lie in the block and must not begin an exponent.
  if (at >= 16 || whole + fraction == 0 || whole > 8 || fraction > 8 || (p[at] | 0x20) == 'e') {
    return false;
  }
  std::uint64_t mantissa;
  if (fraction != 0 && whole + fraction <= 7) {
    // The common "-0.7071": the whole digits, the point and the fraction lie in eight bytes.
    // Taking the point out moves the fraction's digits down next to the whole digits, and all
    // of them are read in one step.
    std::uint64_t chunk;
    std::memcpy(&chunk, p + sign, 8);
    const std::uint64_t below = (std::uint64_t{1} << (8 * whole)) - 1;
    const std::uint64_t joined = (chunk & below) | ((chunk >> 8) & ~below);
    mantissa = EightDigitsValue((joined - 0x3030303030303030ull) << (8 * (8 - whole - fraction)));
  } else {
    mantissa = whole == 0 ? 0 : LeadingDigitsValue(p + sign, whole);
    if (fraction != 0) {
      mantissa =
          mantissa * kPowersOfTen[fraction] + LeadingDigitsValue(p + sign + whole + 1, fraction);
    }
  }
  if (mantissa > ExactDecimal<T>::kMaxMantissa) return false;
  // Converted whatever the fraction (no power of ten for no fraction, 1): that costs less than
  // the branch a test for the many zeros would mispredict.
  const T value = ShortDecimalQuotient<T>(mantissa, fraction);
  *out = p[0] == '-' ? -value : value;
  *next = p + at;
  return true;
}
#endif

// Exported numbers are short fixed-point decimals ("-0.7071"), which are read here without the
// general converter; anything else (an exponent, many digits, inf, nan, no digits) goes to it.
template <typename T>
inline const char* ParseDecimalPrefix(const char* p, const char* end, T* out) {
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (end - p >= 24) {
    const char* next = nullptr;
    if (ParseShortDecimal(p, out, &next)) return next;
  }
#endif
  const char* s = p;
  const bool negative = s < end && *s == '-';
  if (s < end && (*s == '+' || *s == '-')) ++s;
  std::uint64_t mantissa = 0;
  const char* const digitsBegin = s;
  s = AppendDigits(s, end, &mantissa);
  std::ptrdiff_t digits = s - digitsBegin;
  std::ptrdiff_t fraction = 0;
  if (s < end && *s == '.') {
    const char* const fractionBegin = ++s;
    s = AppendDigits(s, end, &mantissa);
    fraction = s - fractionBegin;
    digits += fraction;
  }
  // 19 digits cannot overflow the mantissa; the limits of T decide the rest.
  if (digits == 0 || digits > 19 || fraction > ExactDecimal<T>::kMaxPower ||
      mantissa > ExactDecimal<T>::kMaxMantissa || (s < end && (*s == 'e' || *s == 'E'))) {
    return ParseGeneralPrefix(p, end, out);
  }
  const T whole = static_cast<T>(mantissa);
  const T value =
      fraction == 0 || mantissa == 0 ? whole : whole / ExactDecimal<T>::kPowers[fraction];
  *out = negative ? -value : value;
  return s;
}

}  // namespace tervalo::ase_numbers
