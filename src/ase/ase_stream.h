// The lexical reader of ASE text held in memory: whitespace-separated words, numbers read the
// way the C library's scanners read them, and the rest of a line. Tracks the 1-based line number
// of a position for messages. The text is not owned and must outlive the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "ase/ase_numbers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tervalo {

class AseStream {
 public:
  enum class NumberStatus {
    kOk,
    kEnd,         // only whitespace was left
    kNotANumber,  // nothing consumed but the whitespace before it
    kOutOfRange,  // an integer beyond int32; its digits are consumed
  };

  explicit AseStream(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // The next maximal run of non-whitespace bytes (whitespace: blank, tab, CR, LF, VT, FF); the
  // whitespace after it is not consumed. False at the end of the text. Words have no length limit.
  bool ReadWord(std::string_view* word) {
    SkipWhitespace();
    if (p_ == end_) return false;
    ReadWordHere(word);
    return true;
  }

  // The next word that begins with '*', '{', '}' or '/' (the words a reader can act on), the
  // words before it dropped; false, at the end of the text, when there is none. The same as
  // calling ReadWord until such a word comes, without looking at the others one by one.
  bool ReadMarkedWord(std::string_view* word) {
    for (;;) {
      SkipWhitespace();
      if (p_ == end_) return false;
      if (IsMarked(*p_)) {
        ReadWordHere(word);
        return true;
      }
      SkipToMarkedWordStart();
    }
  }

  // Passes over the words ReadMarkedWord would drop: on to the next word that begins with '*',
  // '{', '}' or '/', or to the end of the text.
  void SkipUnmarkedWords() {
    SkipWhitespace();
    if (p_ != end_ && !IsMarked(*p_)) SkipToMarkedWordStart();
  }

  // When the next word is exactly word, reads it into *read and returns true; otherwise false,
  // with only the whitespace before that word consumed. word must be a word read before from
  // this text (it lies before the current position).
  bool ReadWordIfSame(std::string_view word, std::string_view* read) {
    SkipWhitespace();
    const std::size_t n = word.size();
    // The byte after the word must be there and be whitespace; at the very end of the text the
    // general reader decides.
    if (static_cast<std::size_t>(end_ - p_) <= n || !IsWhitespace(p_[n])) return false;
#if defined(__SSE2__)
    // word lies before p_, so the 32 bytes from either are inside the text when they are from p_.
    if (n <= 32 && end_ - p_ >= 32) {
      const auto same = [](const char* a, const char* b) {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)))));
      };
      const std::uint64_t differ =
          ~(same(p_, word.data()) | (same(p_ + 16, word.data() + 16) << 16)) & 0xFFFFFFFFull;
      if ((differ & ((std::uint64_t{1} << n) - 1)) != 0) return false;
    } else if (std::memcmp(p_, word.data(), n) != 0) {
      return false;
    }
#else
    if (std::memcmp(p_, word.data(), n) != 0) return false;
#endif
    *read = std::string_view(p_, n);
    p_ += n;
    return true;
  }

  // The current position, and a return to one given before: a reader that reads ahead in an
  // expected form and meets another goes back to where it began and reads it the general way.
  const char* Here() const { return p_; }
  // The end of the text: a reader that looks at a block ahead checks it is inside.
  const char* End() const { return end_; }
  void ReturnTo(const char* at) { p_ = at; }

  // When the next word is exactly keyword (a word with a whitespace byte after it), reads it and
  // returns true; otherwise false, with the whitespace before that word consumed.
  template <std::size_t N>
  bool ReadKeywordIf(const char (&keyword)[N]) {
    SkipWhitespace();
    constexpr std::size_t n = N - 1;
    if (static_cast<std::size_t>(end_ - p_) <= n || !IsWhitespace(p_[n]) ||
        !SameBytes<n>(p_, keyword)) {
      return false;
    }
    p_ += n;
    return true;
  }

  // Whether word is exactly keyword, compared without a library call.
  template <std::size_t N>
  static bool IsWord(std::string_view word, const char (&keyword)[N]) {
    return word.size() == N - 1 && SameBytes<N - 1>(word.data(), keyword);
  }

  // A short fixed-point decimal after whitespace that is a whole word (whitespace after it), as
  // ReadWordAsFloat and ReadFloat read it; false for any other form, or where fewer than 24
  // bytes are left after the whitespace, with only that whitespace consumed.
  [[gnu::always_inline]] bool ReadShortDecimalWord(float* value);

  // ReadShortDecimalWord where the word is most often a whole number (an index, a frame time).
  [[gnu::always_inline]] bool ReadWholeFirstDecimalWord(float* value);

  // K calls of ReadShortDecimalWord, one for each of values[0..K); false at the first that
  // fails, with the values before it read.
  template <int K>
  [[gnu::always_inline]] bool ReadShortDecimalWords(float* values);

  // A line's K numbers after an index or a time: ReadWholeFirstDecimalWord for values[0], then
  // ReadShortDecimalWords for the rest; false at the first that fails.
  template <int K>
  [[gnu::always_inline]] bool ReadWholeFirstDecimalWords(float* values);

  // ReadWord, and AseWordToFloat of the word in one pass.
  [[gnu::always_inline]] bool ReadWordAsFloat(std::string_view* word, float* value);

  // An optionally signed decimal integer after whitespace (the digits only; what follows stays).
  [[gnu::always_inline]] NumberStatus ReadInt(std::int32_t* value);
  // A float after whitespace: sign, digits, optional fraction and exponent, or inf / nan; the
  // longest such prefix is taken and converted with single-precision rounding.
  [[gnu::always_inline]] NumberStatus ReadFloat(float* value);

  // The rest of the current line, without its line end, from the current position (usually just
  // after the last word, so it begins with a blank). A line ends at LF; one CR before the LF is
  // dropped. If the text ends, or a byte 0xFF comes, before a LF, the result is the literal "EOF"
  // and the position is after that byte (or at the end). The view points into the text.
  std::string_view ReadLine();

  // Skips whitespace; true when nothing else is left.
  bool AtEnd() {
    SkipWhitespace();
    return p_ == end_;
  }
  // 1-based number of the line holding the current position.
  int Line() const { return LineAt(p_); }
  // 1-based number of the line holding at, a position in the text. Lines are counted only when
  // asked for, onwards from the position asked for last, so asking in text order costs one pass.
  int LineAt(const char* at) const;
  std::size_t Offset() const { return static_cast<std::size_t>(p_ - begin_); }

  static bool IsWhitespace(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
  }

 private:
  // The word that begins at the current position, which must be inside the text and not
  // whitespace.
  void ReadWordHere(std::string_view* word) {
    const char* start = p_;
    const char* p = p_ + 1;
#if defined(__SSE2__)
    // Sixteen bytes at a time while they lie inside the text; the word ends at the first
    // whitespace byte of a block.
    while (end_ - p >= 16) {
      const unsigned mask = WhitespaceMask(p);
      if (mask != 0) {
        p += __builtin_ctz(mask);
        p_ = p;
        *word = std::string_view(start, static_cast<std::size_t>(p - start));
        return;
      }
      p += 16;
    }
#endif
    while (p < end_ && !IsWhitespace(*p)) ++p;
    p_ = p;
    *word = std::string_view(start, static_cast<std::size_t>(p - start));
  }

  [[gnu::always_inline]] void SkipWhitespace() {
    const char* p = p_;
    // Between the numbers of a line there is one blank or tab: looked at without the block.
    if (end_ - p >= 2 && IsWhitespace(p[0]) && !IsWhitespace(p[1])) {
      p_ = p + 1;
      return;
    }
#if defined(__SSE2__)
    // Most runs are a blank or a tab, or a line end and the next line's indent: one block
    // covers them.
    while (end_ - p >= 16) {
      const unsigned mask = WhitespaceMask(p);
      if (mask != 0xFFFFu) {
        p_ = p + __builtin_ctz(~mask);
        return;
      }
      p += 16;
    }
#endif
    while (p < end_ && IsWhitespace(*p)) ++p;
    p_ = p;
  }

  // memcmp(a, b, n) == 0 for a length known when compiling: eight bytes at a time, the last load
  // overlapping the one before. Never reads beyond n bytes of either.
  template <std::size_t n>
  static bool SameBytes(const char* a, const char* b) {
    static_assert(n >= 8);
    std::uint64_t x, y, differ = 0;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      differ |= x ^ y;
    }
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return (differ | (x ^ y)) == 0;
  }

  static bool IsMarked(char c) { return c == '*' || c == '{' || c == '}' || c == '/'; }

  // From inside a word whose first byte is not marked: on to the next marked byte that begins a
  // word (or the end of the text). Every word passed over begins with an unmarked byte.
  void SkipToMarkedWordStart() {
    const char* p = p_ + 1;  // p_ begins a word, so p[-1] is never read before the text
#if defined(__SSE2__)
    while (end_ - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      unsigned candidates = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('*')),
                                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')),
                                                      _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))))));
      for (; candidates != 0; candidates &= candidates - 1) {
        const char* q = p + __builtin_ctz(candidates);
        if (IsWhitespace(q[-1])) {
          p_ = q;
          return;
        }
      }
      p += 16;
    }
#endif
    for (; p < end_; ++p) {
      if (IsMarked(*p) && IsWhitespace(p[-1])) break;
    }
    p_ = p;
  }

#if defined(__SSE2__)
  // Bit i set when byte p[i] is whitespace; p[0..15] must lie inside the text.
  static unsigned WhitespaceMask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    // Tab to CR (9 to 13): the bytes that, less 9, are at most 4 as unsigned values.
    const __m128i low = _mm_sub_epi8(v, _mm_set1_epi8(9));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(low, _mm_set1_epi8(4)), low);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, control)));
  }
#endif

  const char* begin_;
  const char* p_;
  const char* end_;
  mutable const char* countedTo_ = begin_;  // line ends before it are counted in countedLines_
  mutable int countedLines_ = 1;
};

inline AseStream::NumberStatus AseStream::ReadInt(std::int32_t* value) {
  SkipWhitespace();
  if (p_ == end_) return NumberStatus::kEnd;
  const char* s = p_;
  bool negative = false;
  if (*s == '+' || *s == '-') {
    negative = *s == '-';
    ++s;
  }
  if (s == end_ || *s < '0' || *s > '9') return NumberStatus::kNotANumber;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Indices and counts are short: up to seven digits in one load, which cannot overflow.
  if (end_ - s >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, s, 8);
    const std::uint64_t other =
        ((chunk + 0x4646464646464646ull) | (chunk - 0x3030303030303030ull)) & 0x8080808080808080ull;
    if (other != 0) {
      const unsigned n = static_cast<unsigned>(__builtin_ctzll(other)) / 8;  // 1 to 7
      const std::int64_t magnitude =
          static_cast<std::int64_t>(ase_numbers::LeadingDigitsValue(s, n));
      p_ = s + n;
      *value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
      return NumberStatus::kOk;
    }
  }
#endif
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

inline AseStream::NumberStatus AseStream::ReadFloat(float* value) {
  SkipWhitespace();
  if (p_ == end_) return NumberStatus::kEnd;
  const char* next = nullptr;
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The short forms in place, the rest through the general reader.
  if (end_ - p_ < 24 || (!ase_numbers::ParseFourPlaceWord(p_, value, &next) &&
                         !ase_numbers::ParseShortDecimal(p_, value, &next))) {
    next = ase_numbers::ParseDecimalPrefix(p_, end_, value);
  }
#else
  next = ase_numbers::ParseDecimalPrefix(p_, end_, value);
#endif
  if (next == p_) return NumberStatus::kNotANumber;
  p_ = next;
  return NumberStatus::kOk;
}

inline bool AseStream::ReadShortDecimalWord(float* value) {
  SkipWhitespace();
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const char* next = nullptr;
  float read = 0.0f;
  // The number ends inside its sixteen-byte block, so the byte after it is inside the text.
  if (end_ - p_ < 24) return false;
  if (!ase_numbers::ParseFourPlaceWord(p_, &read, &next) &&
      (!ase_numbers::ParseShortDecimal(p_, &read, &next) || !IsWhitespace(*next))) {
    return false;
  }
  *value = read;
  p_ = next;
  return true;
#else
  (void)value;
  return false;
#endif
}

inline bool AseStream::ReadWholeFirstDecimalWord(float* value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  SkipWhitespace();
  const char* next = nullptr;
  if (end_ - p_ >= 24 && ase_numbers::ParseIntegerWord(p_, value, &next)) {
    p_ = next;
    return true;
  }
#endif
  return ReadShortDecimalWord(value);
}

template <int K>
inline bool AseStream::ReadShortDecimalWords(float* values) {
  for (int i = 0; i < K; ++i) {
    if (!ReadShortDecimalWord(&values[i])) return false;
  }
  return true;
}

template <int K>
inline bool AseStream::ReadWholeFirstDecimalWords(float* values) {
  return ReadWholeFirstDecimalWord(&values[0]) && ReadShortDecimalWords<K - 1>(values + 1);
}

inline bool AseStream::ReadWordAsFloat(std::string_view* word, float* value) {
  SkipWhitespace();
  if (p_ == end_) return false;
  const char* start = p_;
  // A number holds no whitespace, so its prefix never runs past the word.
  const char* next = nullptr;
  bool read = false;
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // A short decimal converted in single precision: a quotient of two floats rounded first to
  // double and then to float is the quotient rounded to float once, since a double holds more
  // than twice a float's bits and two more, so this gives atof's result in fewer cycles.
  read = end_ - start >= 24 && ase_numbers::ParseShortDecimal(start, value, &next);
#endif
  if (!read) {
    double wide = 0.0;
    next = ase_numbers::ParseDecimalPrefix(start, end_, &wide);
    *value = next == start ? 0.0f : static_cast<float>(wide);
  }
  const char* p = next == start ? start + 1 : next;
  while (p < end_ && !IsWhitespace(*p)) ++p;
  p_ = p;
  *word = std::string_view(start, static_cast<std::size_t>(p - start));
  return true;
}

// The leading numeric part of a word as a float, as the C library's atof gives it (converted in
// double precision, then to float); 0.0 when the word does not begin with a number.
float AseWordToFloat(std::string_view word);

}  // namespace tervalo
