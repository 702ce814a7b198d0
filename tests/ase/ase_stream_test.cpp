#include "ase/ase_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace tervalo {
namespace {

using Status = AseStream::NumberStatus;

TEST(AseStreamWords, SplitAtEveryWhitespaceKindAndKeepQuotedHalves) {
  AseStream s("  *NODE_NAME\t\"Bip01 Pelvis\"\r\n\v\f{x}  ");
  std::vector<std::string> words;
  std::string_view w;
  while (s.ReadWord(&w)) words.emplace_back(w);
  EXPECT_EQ(words, (std::vector<std::string>{"*NODE_NAME", "\"Bip01", "Pelvis\"", "{x}"}));
  EXPECT_EQ(s.Line(), 2);
  EXPECT_TRUE(s.AtEnd());
}

TEST(AseStreamWords, WordsLongerThan255BytesArriveWhole) {
  const std::string text = " " + std::string(1000, 'x') + " y";
  AseStream s(text);
  std::string_view w;
  ASSERT_TRUE(s.ReadWord(&w));
  EXPECT_EQ(w.size(), 1000u);
  ASSERT_TRUE(s.ReadWord(&w));
  EXPECT_EQ(w, "y");
}

// ReadWordIfSame against the first word of the text, read before: whether the word after it is
// that word again, and the word the general reader sees next. Long tails put the comparison on
// its block path, short ones near the end of the text on its byte path.
TEST(AseStreamWords, AWordReadAgainOnlyWhenItStandsInFull) {
  const std::string tail(40, 'x');
  const std::string longWord = "*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPE";
  struct Case {
    std::string text;
    bool same;
    std::string next;  // the next word after the attempt
  };
  const Case cases[] = {
      {"*MESH_VERTEX 0\n\t*MESH_VERTEX 1 " + tail, false, "0"},
      {"*MESH_VERTEX\n\t*MESH_VERTEX 1 " + tail, true, "1"},
      {"*MESH_VERTEX\t*MESH_VERTEX", false, "*MESH_VERTEX"},  // ends the text: not taken
      {"*MESH_VERTEX *MESH_VERTEX ", true, ""},                // near the end of the text
      {"*MESH_VERTEX *MESH_VERTEXNORMAL 1 " + tail, false, "*MESH_VERTEXNORMAL"},
      {"*MESH_VERTEX *MESH_VERTEXNORMAL ", false, "*MESH_VERTEXNORMAL"},
      {"*MESH_VERTEX *MESH_VERTEY 1 " + tail, false, "*MESH_VERTEY"},
      {"*MESH_VERTEX *MESH_VERTE 1 " + tail, false, "*MESH_VERTE"},
      {"*MESH_VERTEX *mesh_vertex 1 " + tail, false, "*mesh_vertex"},
      {longWord + " " + longWord + " 1 " + tail, true, "1"},
      {longWord + " " + longWord + "S 1 " + tail, false, longWord + "S"},
      {longWord + " *PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPF 1 " + tail, false,
       "*PHYSIQUE_VERTEXASSIGNMENT_BLENDED_RIGIDTYPF"},
  };
  for (const Case& c : cases) {
    AseStream s(c.text);
    std::string_view first, again, next;
    ASSERT_TRUE(s.ReadWord(&first));
    EXPECT_EQ(s.ReadWordIfSame(first, &again), c.same) << c.text;
    if (c.same) {
      EXPECT_EQ(again, first) << c.text;
      EXPECT_NE(again.data(), first.data()) << c.text;  // the new word, in the text
    }
    EXPECT_EQ(s.ReadWord(&next) ? std::string(next) : std::string(), c.next) << c.text;
  }
}

template <typename T>
struct NumberCase {
  const char* text;
  Status status;
  T value;
  const char* rest;  // the next word after the read
};

// Each case's text read with read: its status, the value when one was read, and the next word.
template <typename T, std::size_t N>
void ExpectNumberReads(const NumberCase<T> (&cases)[N], Status (AseStream::*read)(T*)) {
  for (const NumberCase<T>& c : cases) {
    AseStream s(c.text);
    T value = 0;
    EXPECT_EQ((s.*read)(&value), c.status) << c.text;
    if (c.status == Status::kOk) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    std::string_view next;
    EXPECT_EQ(s.ReadWord(&next) ? std::string(next) : std::string(), c.rest) << c.text;
  }
}

TEST(AseStreamNumbers, IntegersReadTheDigitsOnly) {
  const NumberCase<std::int32_t> cases[] = {
      {" 42 x", Status::kOk, 42, "x"},
      {"\t-7\n", Status::kOk, -7, ""},
      {"+5 x", Status::kOk, 5, "x"},
      {"12.5", Status::kOk, 12, ".5"},
      {"3:", Status::kOk, 3, ":"},
      {"2147483647", Status::kOk, 2147483647, ""},
      {"-2147483648", Status::kOk, std::numeric_limits<std::int32_t>::min(), ""},
      {"2147483648 x", Status::kOutOfRange, 0, "x"},
      {"99999999999999999999999 x", Status::kOutOfRange, 0, "x"},
      {"abc", Status::kNotANumber, 0, "abc"},
      {"- 1", Status::kNotANumber, 0, "-"},
      {"   ", Status::kEnd, 0, ""},
  };
  ExpectNumberReads(cases, &AseStream::ReadInt);
}

// Integers of every length with what may follow them in a file, read where the reader has only
// their bytes and where more of the line follows: the same status, value and position as a
// digit-by-digit reading gives.
TEST(AseStreamNumbers, IntegersOfEveryLengthReadTheSameWithMoreTextAfter) {
  std::mt19937 rng(5);
  const char* const after[] = {"", " ", ":", "x", ".5", "\xFF", "/", "\t0.5000 *MESH_MTLID 0\n"};
  for (int i = 0; i < 3000; ++i) {
    std::string number;
    if (rng() % 3 == 0) number += rng() % 2 ? '-' : '+';
    const int digits = std::uniform_int_distribution<int>(1, 12)(rng);
    for (int k = 0; k < digits; ++k) number += static_cast<char>('0' + rng() % 10);
    // The digit-by-digit reading.
    const bool negative = number[0] == '-';
    const std::size_t first = number[0] == '-' || number[0] == '+' ? 1 : 0;
    std::int64_t magnitude = 0;
    for (std::size_t k = first; k < number.size(); ++k) {
      magnitude = std::min<std::int64_t>(magnitude * 10 + (number[k] - '0'), std::int64_t{1} << 40);
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    const bool inRange = signedValue >= std::numeric_limits<std::int32_t>::min() &&
                         signedValue <= std::numeric_limits<std::int32_t>::max();
    for (const char* tail : after) {
      for (const std::string& text : {number + tail, number + tail + std::string(16, ' ')}) {
        AseStream s(text);
        std::int32_t value = 0;
        const Status status = s.ReadInt(&value);
        ASSERT_EQ(status, inRange ? Status::kOk : Status::kOutOfRange) << text;
        if (inRange) {
          EXPECT_EQ(value, signedValue) << text;
        }
        EXPECT_EQ(s.Offset(), number.size()) << text;
      }
    }
  }
}

TEST(AseStreamNumbers, FloatsTakeTheLongestNumericPrefix) {
  const float inf = std::numeric_limits<float>::infinity();
  const NumberCase<float> cases[] = {
      {"0.5000", Status::kOk, 0.5f, ""},
      {" -1.25e2 x", Status::kOk, -125.0f, "x"},
      {"+3.", Status::kOk, 3.0f, ""},
      {".5", Status::kOk, 0.5f, ""},
      {"1e", Status::kOk, 1.0f, "e"},
      {"-1.#IND00", Status::kOk, -1.0f, "#IND00"},  // what another C library prints for NaN
      {"1e400", Status::kOk, inf, ""},
      {"-1e400", Status::kOk, -inf, ""},
      {"1e-400", Status::kOk, 0.0f, ""},
      {"0.1", Status::kOk, 0.1f, ""},
      {"x1", Status::kNotANumber, 0.0f, "x1"},
      {"+-1", Status::kNotANumber, 0.0f, "+-1"},
      {"", Status::kEnd, 0.0f, ""},
  };
  ExpectNumberReads(cases, &AseStream::ReadFloat);
}

TEST(AseStreamNumbers, ParsingIgnoresTheProcessLocale) {
  // A locale whose decimal separator is a comma must not change what "0.5" reads as.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  const bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  AseStream s("0.5 1,5");
  float a = 0, b = 0;
  EXPECT_EQ(s.ReadFloat(&a), Status::kOk);
  EXPECT_EQ(s.ReadFloat(&b), Status::kOk);
  EXPECT_EQ(AseWordToFloat("2.75"), 2.75f);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(a, 0.5f);
  EXPECT_EQ(b, 1.0f);
  if (!haveComma) GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";
}

TEST(AseStreamNumbers, WordConversionIsAtofOfTheLeadingNumber) {
  EXPECT_EQ(AseWordToFloat("12"), 12.0f);
  EXPECT_EQ(AseWordToFloat("-0.5abc"), -0.5f);
  EXPECT_EQ(AseWordToFloat("abc"), 0.0f);
  EXPECT_EQ(AseWordToFloat(""), 0.0f);
  // Converted in double precision, then to float.
  EXPECT_EQ(AseWordToFloat("0.1"), static_cast<float>(0.1));
}

struct LineCase {
  const char* name;
  std::string text;
  std::string line;   // what ReadLine gives after the first word
  std::string after;  // the next word
};

TEST(AseStreamLines, EndAtLfWithOrWithoutCrAndGiveEofAtTheEnd) {
  const LineCase cases[] = {
      {"crlf", "*K \"a b\"\r\nnext", " \"a b\"", "next"},
      {"bare lf", "*K name\nnext", " name", "next"},
      {"cr cr lf keeps one cr", "*K x\r\r\nnext", " x\r", "next"},
      {"lone cr is no line end", "*K x\ry\nnext", " x\ry", "next"},
      {"empty rest", "*K\r\nnext", "", "next"},
      {"end of text", "*K name", "EOF", ""},
      {"0xFF ends the line", "*K na\xFFme\r\nnext", "EOF", "me"},
  };
  for (const LineCase& c : cases) {
    AseStream s(c.text);
    std::string_view w;
    ASSERT_TRUE(s.ReadWord(&w)) << c.name;
    EXPECT_EQ(std::string(s.ReadLine()), c.line) << c.name;
    EXPECT_EQ(s.ReadWord(&w) ? std::string(w) : std::string(), c.after) << c.name;
  }
}

TEST(AseStreamLines, LineNumbersCountEveryLf) {
  AseStream s("a\nb\r\n\n c\n*K rest\nd");
  std::string_view w;
  ASSERT_TRUE(s.ReadWord(&w));
  EXPECT_EQ(s.Line(), 1);
  ASSERT_TRUE(s.ReadWord(&w));
  EXPECT_EQ(s.Line(), 2);
  ASSERT_TRUE(s.ReadWord(&w));
  EXPECT_EQ(s.Line(), 4);
  ASSERT_TRUE(s.ReadWord(&w));
  EXPECT_EQ(s.Line(), 5);
  s.ReadLine();
  EXPECT_EQ(s.Line(), 6);
}

// Words and line numbers against a plain byte-by-byte split, on texts long enough for the
// reader's sixteen-byte steps, with every whitespace kind and the bytes next to them that are
// not whitespace (0x08, 0x0E, 0x1F, 0x21, 0x7F, 0x80, 0xFF).
TEST(AseStreamWords, LongTextsSplitAsByteByByte) {
  const char kBytes[] = {' ',    '\t',   '\n',   '\v', '\f', '\r', '\x08', '\x0E', '\x1F', '!',
                         '\x7F', '\x80', '\xFF', 'a',  '7',  '*',  '{',    '}',    '/'};
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 300)(rng);
    // Runs of one kind of byte, so that words and gaps of every length up to 40 occur.
    while (static_cast<int>(text.size()) < length) {
      const char c = kBytes[std::uniform_int_distribution<int>(0, sizeof kBytes - 1)(rng)];
      text.append(static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 40)(rng)), c);
    }
    std::vector<std::pair<std::string, int>> expected;
    int line = 1;
    for (std::size_t i = 0; i < text.size();) {
      if (AseStream::IsWhitespace(text[i])) {
        line += text[i++] == '\n';
        continue;
      }
      const std::size_t start = i;
      while (i < text.size() && !AseStream::IsWhitespace(text[i])) ++i;
      expected.emplace_back(text.substr(start, i - start), line);
    }
    AseStream s(text);
    std::vector<std::pair<std::string, int>> read;
    std::string_view w;
    while (s.ReadWord(&w)) read.emplace_back(std::string(w), s.Line());
    ASSERT_EQ(read, expected) << "round " << round;
    EXPECT_EQ(s.Line(), line) << "round " << round;
    // Only the words a reader acts on, the others passed over.
    std::vector<std::pair<std::string, int>> marked, readMarked;
    for (const auto& e : expected) {
      const char c = e.first[0];
      if (c == '*' || c == '{' || c == '}' || c == '/') marked.push_back(e);
    }
    AseStream m(text);
    while (m.ReadMarkedWord(&w)) readMarked.emplace_back(std::string(w), m.Line());
    ASSERT_EQ(readMarked, marked) << "round " << round;
    EXPECT_TRUE(m.AtEnd());
    // Asked out of order, a line number is still the count of the line ends before it.
    if (!text.empty()) {
      const std::size_t at = text.size() / 2;
      EXPECT_EQ(s.LineAt(text.data() + at),
                1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')));
    }
  }
}

// Line numbers far into a text, where the counting runs over many blocks at a time: asked in
// order and out of order, each is one more than the line ends before the position.
TEST(AseStreamLines, LineNumbersFarIntoALongText) {
  std::mt19937 rng(13);
  std::string text;
  while (text.size() < 200000) {
    text.append(std::uniform_int_distribution<std::size_t>(0, 90)(rng), 'x');
    text += rng() % 5 == 0 ? "\r\n" : "\n";
    if (rng() % 7 == 0) text.append(300, '\n');  // runs of empty lines
  }
  AseStream s(text);
  std::vector<std::size_t> positions;
  for (std::size_t at = 0; at < text.size();
       at += std::uniform_int_distribution<std::size_t>(1, 9000)(rng)) {
    positions.push_back(at);
  }
  positions.push_back(text.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::size_t at : positions) {
      const int expected = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
      ASSERT_EQ(s.LineAt(text.data() + at), expected) << at;
    }
    std::reverse(positions.begin(), positions.end());
  }
}

// What the reader gave for numbers before short decimals had a path of their own: the longest
// strtod-like prefix (no hex forms) through std::from_chars, with infinity or zero where it
// overflows or underflows. Every number read must keep these bits.
template <typename T>
const char* GeneralPrefix(const char* p, const char* end, T* out) {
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
      value = e + 1 < ptr && e[1] == '-' ? T(0) : std::numeric_limits<T>::infinity();
    }
  }
  *out = negative ? -value : value;
  return ptr;
}

template <typename T>
auto Bits(T v) {
  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t> bits;
  std::memcpy(&bits, &v, sizeof v);
  return bits;
}

// ReadFloat, AseWordToFloat and ReadWordAsFloat of text, each against GeneralPrefix.
void ExpectSameNumberIn(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // The reader skips whitespace first; the reference starts where it does.
  const char* start = begin;
  while (start < end && AseStream::IsWhitespace(*start)) ++start;
  AseStream s(text);
  AseStream words(text);
  float value = 0.0f;
  const Status status = s.ReadFloat(&value);
  std::string_view word;
  float fromWord = 0.0f;
  const bool gotWord = words.ReadWordAsFloat(&word, &fromWord);
  if (start == end) {
    EXPECT_EQ(status, Status::kEnd);
    EXPECT_FALSE(gotWord);
    return;
  }
  float general = 0.0f;
  const char* next = GeneralPrefix(start, end, &general);
  if (next == start) {
    EXPECT_EQ(status, Status::kNotANumber) << '"' << text << '"';
  } else {
    ASSERT_EQ(status, Status::kOk) << '"' << text << '"';
    EXPECT_EQ(Bits(value), Bits(general)) << '"' << text << '"';
    EXPECT_EQ(s.Offset(), static_cast<std::size_t>(next - begin)) << '"' << text << '"';
  }
  const char* wordEnd = start;
  while (wordEnd < end && !AseStream::IsWhitespace(*wordEnd)) ++wordEnd;
  const std::string_view expectedWord(start, static_cast<std::size_t>(wordEnd - start));
  double wide = 0.0;
  const float atof =
      GeneralPrefix(start, wordEnd, &wide) == start ? 0.0f : static_cast<float>(wide);
  EXPECT_EQ(Bits(AseWordToFloat(expectedWord)), Bits(atof)) << '"' << text << '"';
  ASSERT_TRUE(gotWord);
  EXPECT_EQ(word, expectedWord);
  EXPECT_EQ(Bits(fromWord), Bits(atof)) << '"' << text << '"';
}

// The number alone, where the reader has only its bytes, and followed by more of a line, where
// it reads whole blocks.
void ExpectSameNumber(const std::string& text) {
  ExpectSameNumberIn(text);
  ExpectSameNumberIn(text + std::string(24, ' '));
  ExpectSameNumberIn(text + "\t0.5000\t-1.0000\r\n\t\t*MESH_VERTEX 12\t0.25");
}

TEST(AseStreamNumbers, EveryNumberKeepsTheBitsOfTheGeneralConversion) {
  const char* const written[] = {
      "-0", "+0", "0", "-0.0000", "0.", "-.5", "+.5", ".", "-.", "+", "-", "+-1", "5.", ".5e",
      "1.#QNAN", "-1.#INF", "1.#IND00", "1e5", "1E-5", "1e", "1e+", "1e-x", "2.5E+3", "inf",
      "-Infinity", "nan", "NaN(12ab)", "-nan", "0x1p3", "x1", "#", "00000000000000000000001.5",
      "1234567890123456789", "12345678901234567890", "123456789012345678901234", "16777216",
      "16777217", "16777217.0", "33554433", "0.1", "0.2", "0.3", "3.4028235e38", "3.4028236e38",
      "1e39", "1e-45", "1.4e-45", "7e-46", "1e-40", "1.17549435e-38", "0.0000000001",
      "0.00000000001", "0.12345678901234567890", "9999999999.5", "1.0000000001", "0.5000",
      "-1.0000", "0.00005", "123.4567", "1.5x", "2.5\t3", "12:", "-7 x", "9007199254740993",
      "4503599627370497.5", "0.1000000000000000055511151231257827",
      // Digit runs ended by the bytes on either side of the digits, and by high bytes, at
      // every place within eight bytes.
      "1/", "12:", "1234567/", "12345678:", "123456789/", "0.1234567:9", "7\xFF", "1.5\xBA",
      "123456789\x80", "12345678901.5\xC0",
      "0.00\xFF"
      "12",
      "65535.12345678\x7F"};
  for (const char* text : written) ExpectSameNumber(text);

  std::mt19937 rng(7);
  char buffer[64];
  for (int i = 0; i < 15000; ++i) {
    // Values as exporters print them, over the whole float range and near ties.
    const float mantissa = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
    const float v = std::ldexp(mantissa, std::uniform_int_distribution<int>(-150, 128)(rng));
    const int digits = std::uniform_int_distribution<int>(0, 12)(rng);
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, static_cast<double>(v));
    ExpectSameNumber(buffer);
    std::snprintf(buffer, sizeof buffer, "%.*e", digits, static_cast<double>(v));
    ExpectSameNumber(buffer);
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    ExpectSameNumber(buffer);
    // Decimal strings of random digits: long mantissas and halfway cases.
    std::string text;
    if (rng() % 3 == 0) text += rng() % 2 ? '-' : '+';
    const int whole = std::uniform_int_distribution<int>(0, 12)(rng);
    const int fraction = std::uniform_int_distribution<int>(0, 14)(rng);
    for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
    if (rng() % 4 != 0) text += '.';
    for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + rng() % 10);
    ExpectSameNumber(text);
  }
}

}  // namespace
}  // namespace tervalo

namespace tervalo {
namespace {

// The short decimals' quotient against the one correctly rounded float division, which is the
// decimal's correctly rounded value (both operands exact): for every fraction length the short
// reader takes, every mantissa of up to six digits (the exporters' numbers), then mantissas up to
// the largest a float holds exactly at a prime stride.
TEST(AseStreamNumbers, ShortDecimalQuotientsAreTheCorrectlyRoundedValues) {
  static constexpr float kPowers[9] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};
  for (unsigned fraction = 0; fraction < 9; ++fraction) {
    std::uint64_t wrong = 0, first = 0;
    for (std::uint64_t m = 0; m <= (std::uint64_t{1} << 24); m += m < 1000000 ? 1 : 61) {
      const float divided = static_cast<float>(m) / kPowers[fraction];
      if (ase_numbers::ShortDecimalQuotient<float>(m, fraction) != divided && wrong++ == 0) {
        first = m;
      }
    }
    const float top = static_cast<float>(std::uint64_t{1} << 24) / kPowers[fraction];
    EXPECT_EQ(ase_numbers::ShortDecimalQuotient<float>(std::uint64_t{1} << 24, fraction), top);
    EXPECT_EQ(wrong, 0u) << "fraction digits " << fraction << ", first mantissa " << first;
  }
}

// Every "d.dddd", the exporters' number, a third of them negative, and every whole number of up
// to four digits, with more of them up to eight digits, each followed by a tab, and a share of
// them by each of the other bytes that may follow a number: read by ReadFloat and as a word by
// ReadShortDecimalWord and ReadWholeFirstDecimalWord with the general conversion's bits and end.
TEST(AseStreamNumbers, EveryExportedNumberFormReadsAsTheGeneralConversion) {
  std::vector<std::string> numbers;
  char number[24];
  // Negative ones every third: the sign moves the same digits one byte on.
  for (int digits = 0; digits < 100000; ++digits) {
    for (const char* sign : {"", "-"}) {
      if (sign[0] == '-' && digits % 3 != 0) continue;
      std::snprintf(number, sizeof number, "%s%d.%04d", sign, digits / 10000, digits % 10000);
      numbers.emplace_back(number);
    }
  }
  for (const char* sign : {"", "+"}) numbers.push_back(std::string(sign) + "1.0000");
  for (int whole = 0; whole < 10000; ++whole) numbers.push_back(std::to_string(whole));
  for (int whole = 10000; whole < 100000000; whole += 9973) {
    numbers.push_back(std::to_string(whole));
    numbers.push_back("-" + std::to_string(whole));
  }
  for (const char* text : {"0000000", "00000000", "9999999", "10000000", "0012", "-0"}) {
    numbers.emplace_back(text);
  }
  // Whitespace ends the word; the others continue the number or end it inside a word. The
  // first is the exporters' separator.
  const char* const after[] = {"\t", " ", "\r\n", "5", "E-1", ".", "x", "\xB0"};
  const std::string padding(24, ' ');
  std::string text;
  int wrong = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::string& n = numbers[i];
    for (const char* tail : after) {
      // Every number with the separator, one in thirteen with every tail (a prime stride, so that
      // all digits and signs come with each).
      if (tail != after[0] && i % 13 != 0 && n.size() < 8) continue;
      text.assign(n).append(tail).append(padding);
      const char* const begin = text.data();
      const char* const end = begin + text.size();
      float general = 0.0f;
      const char* const generalEnd = GeneralPrefix(begin, end, &general);
      AseStream s(text);
      float value = 0.0f;
      const bool same = s.ReadFloat(&value) == Status::kOk && Bits(value) == Bits(general) &&
                        s.Offset() == static_cast<std::size_t>(generalEnd - begin);
      // As a word: only where whitespace follows the number and it has no exponent, then the
      // same float; always for the exporters' forms (a float's whole numbers of up to seven
      // digits, "[-]d.dddd").
      AseStream w(text);
      float word = 0.0f;
      const bool standsAlone = AseStream::IsWhitespace(*generalEnd) && (tail[0] | 0x20) != 'e';
      const bool exported =
          AseStream::IsWhitespace(tail[0]) && (n.size() <= 7 || n.find('.') != std::string::npos);
      const bool read = w.ReadShortDecimalWord(&word);
      bool wordSame = read ? standsAlone && Bits(word) == Bits(general) && w.Offset() == s.Offset()
                           : !(standsAlone && exported);
      // The same word read by the reader that tries a whole number first.
      AseStream whole(text);
      float wholeValue = 0.0f;
      wordSame = wordSame && whole.ReadWholeFirstDecimalWord(&wholeValue) == read &&
                 (!read || (Bits(wholeValue) == Bits(word) && whole.Offset() == w.Offset()));
      if ((!same || !wordSame) && wrong++ < 5) {
        ADD_FAILURE() << '"' << n << tail << "\" read as " << value << " / " << word;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tervalo
