#include "ase/ase_stream.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tervalo {
namespace {

// The longest prefix of [p, end) that strtod would take (a leading '+' included; no hex forms),
// converted to T. Returns p when there is none. std::from_chars leaves the value alone when it
// overflows or underflows, where strtod gives infinity or zero, so those are rebuilt here.
template <typename T>
const char* ParseRealPrefixSlow(const char* p, const char* end, T* out) {
  const char* s = p;
  bool negative = false;
  if (s < end && (*s == '+' || *s == '-')) {
    negative = *s == '-';
    ++s;
  }
  if (s == end || *s == '+' || *s == '-') return p;
  T value{};
  const auto [ptr, ec] = std::from_chars(s, end, value, std::chars_format::general);
  if (ptr == s) return p;
  if (ec == std::errc::result_out_of_range) {
    double wide = 0.0;
    const auto [widePtr, wideEc] = std::from_chars(s, ptr, wide, std::chars_format::general);
    if (wideEc == std::errc() && widePtr == ptr) {
      value = static_cast<T>(wide);
    } else {
      const char* e = s;
      while (e < ptr && *e != 'e' && *e != 'E') ++e;
      const bool tiny = e + 1 < ptr && e[1] == '-';
      value = tiny ? T(0) : std::numeric_limits<T>::infinity();
    }
  }
  *out = negative ? -value : value;
  return ptr;
}

}  // namespace

namespace ase_numbers {

const char* ParseGeneralPrefix(const char* p, const char* end, float* out) {
  return ParseRealPrefixSlow(p, end, out);
}
const char* ParseGeneralPrefix(const char* p, const char* end, double* out) {
  return ParseRealPrefixSlow(p, end, out);
}

}  // namespace ase_numbers

std::string_view AseStream::ReadLine() {
  static constexpr std::string_view kEof = "EOF";
  const std::size_t left = static_cast<std::size_t>(end_ - p_);
  const char* lf = static_cast<const char*>(std::memchr(p_, '\n', left));
  const char* stop = lf != nullptr ? lf : end_;
  // A byte 0xFF ends the text for the line reader, as the character value -1 did for getc.
  const char* ff =
      static_cast<const char*>(std::memchr(p_, 0xFF, static_cast<std::size_t>(stop - p_)));
  if (ff != nullptr) {
    p_ = ff + 1;
    return kEof;
  }
  if (lf == nullptr) {
    p_ = end_;
    return kEof;
  }
  const char* start = p_;
  const char* lineEnd = lf;
  if (lineEnd > start && lineEnd[-1] == '\r') --lineEnd;
  p_ = lf + 1;
  return std::string_view(start, static_cast<std::size_t>(lineEnd - start));
}

namespace {

// The number of LF bytes in [p, end).
int CountLineEnds(const char* p, const char* end) {
  std::int64_t count = 0;
#if defined(__SSE2__)
  // Byte counters in a register, summed before any of them can pass 255.
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    __m128i counters = _mm_setzero_si128();
    int block = 0;
    // Four blocks a step while they last, then single ones.
    for (; block + 4 <= 252 && end - p >= 64; block += 4, p += 64) {
      const __m128i* q = reinterpret_cast<const __m128i*>(p);
      const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(q), lf);
      const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(q + 1), lf);
      const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(q + 2), lf);
      const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(q + 3), lf);
      counters = _mm_sub_epi8(counters, _mm_add_epi8(_mm_add_epi8(a, b), _mm_add_epi8(c, d)));
    }
    for (; block < 252 && end - p >= 16; ++block, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, lf));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; p < end; ++p) count += *p == '\n';
  return static_cast<int>(count);
}

}  // namespace

int AseStream::LineAt(const char* at) const {
  if (at < countedTo_) {
    countedTo_ = begin_;
    countedLines_ = 1;
  }
  countedLines_ += CountLineEnds(countedTo_, at);
  countedTo_ = at;
  return countedLines_;
}

float AseWordToFloat(std::string_view word) {
  double value = 0.0;
  const char* begin = word.data();
  if (ase_numbers::ParseDecimalPrefix(begin, begin + word.size(), &value) == begin) return 0.0f;
  return static_cast<float>(value);
}

}  // namespace tervalo
