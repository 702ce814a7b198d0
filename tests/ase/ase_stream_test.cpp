#include "ase/ase_stream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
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

}  // namespace
}  // namespace tervalo
