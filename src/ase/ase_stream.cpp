#include "ase/ase_stream.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace tervalo {
namespace {

// The longest prefix of [p, end) that strtod would take (a leading '+' included; no hex forms),
// converted to T. Returns p when there is none. std::from_chars leaves the value alone when it
// overflows or underflows, where strtod gives infinity or zero, so those are rebuilt here.
template <typename T>
const char* ParseRealPrefix(const char* p, const char* end, T* out) {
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

AseStream::NumberStatus AseStream::ReadInt(std::int32_t* value) {
  SkipWhitespace();
  if (p_ == end_) return NumberStatus::kEnd;
  const char* s = p_;
  bool negative = false;
  if (*s == '+' || *s == '-') {
    negative = *s == '-';
    ++s;
  }
  if (s == end_ || *s < '0' || *s > '9') return NumberStatus::kNotANumber;
  std::int64_t magnitude = 0;
  bool overflow = false;
  for (; s < end_ && *s >= '0' && *s <= '9'; ++s) {
    if (magnitude <= (std::int64_t{1} << 32)) {
      magnitude = magnitude * 10 + (*s - '0');
    } else {
      overflow = true;
    }
  }
  p_ = s;
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (overflow || signedValue < std::numeric_limits<std::int32_t>::min() ||
      signedValue > std::numeric_limits<std::int32_t>::max()) {
    return NumberStatus::kOutOfRange;
  }
  *value = static_cast<std::int32_t>(signedValue);
  return NumberStatus::kOk;
}

AseStream::NumberStatus AseStream::ReadFloat(float* value) {
  SkipWhitespace();
  if (p_ == end_) return NumberStatus::kEnd;
  const char* next = ParseRealPrefix(p_, end_, value);
  if (next == p_) return NumberStatus::kNotANumber;
  p_ = next;
  return NumberStatus::kOk;
}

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
  ++line_;
  return std::string_view(start, static_cast<std::size_t>(lineEnd - start));
}

float AseWordToFloat(std::string_view word) {
  double value = 0.0;
  const char* begin = word.data();
  if (ParseRealPrefix(begin, begin + word.size(), &value) == begin) return 0.0f;
  return static_cast<float>(value);
}

}  // namespace tervalo
