/*
 * Pins the exact text that JsonWriter gives for strings, floats, doubles and nested containers,
 * and what its reading calls return part-way through a document. The small helpers write one bare
 * value into a fresh writer, so the expected texts of single values have no final newline, while a
 * closed outermost container ends in one. The number tests back their tables with random bit
 * patterns from a fixed seed, so a failure repeats on the next run. The layout tests send one
 * sequence of calls through differently configured writers and compare whole documents.
 */
#include "text/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace tervalo::text {
namespace {

std::string StringIn(JsonStrings mode, std::string_view bytes) {
  JsonWriter json({.strings = mode});
  json.String(bytes);
  return json.Text();
}

TEST(JsonWriter, StringsEscapePerMode) {
  struct Case {
    std::string_view in;
    const char* bytes;  // JsonStrings::kBytes
    const char* utf8;   // JsonStrings::kUtf8
  };
  // The row with a NUL gives its length, 3, because a view made from the bare literal would end at
  // the NUL and test just "a".
  const Case cases[] = {
      {"Bip01 L Hand", R"("Bip01 L Hand")", R"("Bip01 L Hand")"},
      {"", R"("")", R"("")"},
      {R"(say "hi" C:\maps)", R"("say \"hi\" C:\\maps")", R"("say \"hi\" C:\\maps")"},
      {"a\nb\tc", R"("a\nb\tc")", R"("a\nb\tc")"},
      {"\x01\x1f\r", R"("\u0001\u001F\u000D")", R"("\u0001\u001F\u000D")"},
      {std::string_view("a\0b", 3), R"("a\u0000b")", R"("a\u0000b")"},
      {"\x7f", R"("\u007F")", "\"\x7f\""},
      // A code-page byte on its own, and UTF-8's two bytes for the same letter.
      {"caf\xe9", R"("caf\u00E9")", "\"caf\xe9\""},
      {"caf\xc3\xa9", R"("caf\u00C3\u00A9")", "\"caf\xc3\xa9\""},
      {"\xff\x80", R"("\u00FF\u0080")", "\"\xff\x80\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringIn(JsonStrings::kBytes, c.in), c.bytes) << c.bytes;
    // The row is named by its kBytes text here too, since that is readable ASCII even when the
    // kUtf8 text is not.
    EXPECT_EQ(StringIn(JsonStrings::kUtf8, c.in), c.utf8) << c.bytes;
  }
  // Keys are escaped as values are.
  JsonWriter json({.layout = JsonLayout::kCompact});
  json.BeginObject();
  json.Key("caf\xe9\"");
  json.Int(1);
  json.EndObject();
  EXPECT_EQ(json.Text(), "{\"caf\\u00E9\\\"\":1}\n");
}

std::string FloatText(float v) {
  JsonWriter json;
  json.Float(v);
  return json.Text();
}

// Nine significant digits are enough to tell any two floats apart. 123456789 becomes 123456792
// because floats of that size are 8 apart. JSON has no literal for NaN or the infinities, so they
// are written as quoted names.
TEST(JsonWriter, FloatsAreWrittenAsNineSignificantDigits) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in;
    const char* out;
  } cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {0.1f, "0.100000001"},
      {-2.5f, "-2.5"},
      {123456789.0f, "123456792"},
      {1e-5f, "9.99999975e-06"},
      {FLT_MAX, "3.40282347e+38"},
      {FLT_MIN, "1.17549435e-38"},
      {std::numeric_limits<float>::denorm_min(), "1.40129846e-45"},
      {std::nanf(""), "\"NaN\""},
      {inf, "\"Infinity\""},
      {-inf, "\"-Infinity\""},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatText(c.in), c.out) << c.out;

  // Any finite float, the bits drawn at random, as "%.9g" in the C locale writes it.
  std::mt19937 rng(16);
  for (int i = 0; i < 20000; ++i) {
    // The cast narrows the generator's result, whose type may be wider than 32 bits, to the size
    // std::bit_cast needs for a float.
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    // printf spells these values differently from the writer; the table above covers them.
    if (!std::isfinite(v)) continue;
    // The longest "%.9g" text of a float, such as -1.17549435e-38, has 15 characters, so 32 leaves
    // ample room.
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.9g", static_cast<double>(v));
    ASSERT_EQ(FloatText(v), expected);
  }
}

std::string DoubleText(JsonDoubles notation, double v, bool nonFiniteAsZero = false) {
  JsonWriter json({.doubles = notation, .nonFiniteAsZero = nonFiniteAsZero});
  json.Double(v);
  return json.Text();
}

// kShortest takes whichever form has fewer characters: 0.0001 becomes 1e-04, but 0.00012 stays
// plain because 1.2e-04 is no shorter. kRoundTripWithPoint adds .0 to whole numbers written
// without an exponent and may use more digits than needed, as 0.098808 shows. Both drop the sign
// of negative zero, which Float keeps.
TEST(JsonWriter, DoublesPerNotation) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double in;
    const char* shortest;   // JsonDoubles::kShortest
    const char* withPoint;  // JsonDoubles::kRoundTripWithPoint
  } cases[] = {
      {0.0, "0", "0.0"},
      {-0.0, "0", "0.0"},
      {1.0, "1", "1.0"},
      {-2.5, "-2.5", "-2.5"},
      {0.1, "0.1", "0.1"},
      {0.098808, "0.098808", "0.09880800000000001"},
      {0.0001, "1e-04", "0.0001"},
      {0.00012, "0.00012", "0.00012"},
      {1e-5, "1e-05", "1e-05"},
      {1e-6, "1e-06", "1e-06"},
      {1000000.0, "1e+06", "1000000.0"},
      {123456789012345.0, "123456789012345", "123456789012345.0"},
      {1e16, "1e+16", "1e+16"},
      {1.5e16, "1.5e+16", "1.5e+16"},
      {DBL_MAX, "1.7976931348623157e+308", "1.7976931348623157e+308"},
      {DBL_MIN, "2.2250738585072014e-308", "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324", "5e-324"},
      {nan, "\"NaN\"", "\"NaN\""},
      {inf, "\"Infinity\"", "\"Infinity\""},
      {-inf, "\"-Infinity\"", "\"-Infinity\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DoubleText(JsonDoubles::kShortest, c.in), c.shortest) << c.shortest;
    EXPECT_EQ(DoubleText(JsonDoubles::kRoundTripWithPoint, c.in), c.withPoint) << c.withPoint;
  }
  // The zero still follows the notation, and negative infinity loses its sign.
  for (const double v : {nan, inf, -inf}) {
    EXPECT_EQ(DoubleText(JsonDoubles::kShortest, v, true), "0");
    EXPECT_EQ(DoubleText(JsonDoubles::kRoundTripWithPoint, v, true), "0.0");
  }

  // Both notations read back to the same double, whatever its bits.
  std::mt19937_64 rng(16);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::bit_cast<double>(static_cast<std::uint64_t>(rng()));
    if (!std::isfinite(v)) continue;
    for (const JsonDoubles notation : {JsonDoubles::kShortest, JsonDoubles::kRoundTripWithPoint}) {
      const std::string text = DoubleText(notation, v);
      // Values are compared rather than texts, so a notation may choose its digits freely as long
      // as strtod returns the same double.
      ASSERT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
  }
}

// One document with nested, empty and one-line containers, written in each default layout.
void WriteDocument(JsonWriter& json) {
  json.BeginObject();
  json.Key("name");
  json.String("Bip01");
  json.Key("range");
  // Asks for its own layout, so it stays on one line within a kLines document; the containers
  // begun without an argument follow the writer's.
  json.BeginArray(JsonLayout::kOneLine);
  json.Int(0);
  json.Int(-40);
  json.EndArray();
  json.Key("keys");
  json.BeginArray();
  json.BeginObject();
  json.Key("frame");
  json.Int(0);
  json.Key("on");
  json.Bool(true);
  json.EndObject();
  // An array directly inside an array takes no key. Being empty, it must close as [] with no line
  // break, even under kLines.
  json.BeginArray();
  json.EndArray();
  json.EndArray();
  json.Key("empty");
  json.BeginObject();
  json.EndObject();
  json.Key("off");
  json.Bool(false);
  json.EndObject();
}

// kLines indents two spaces a level, kOneLine puts a space after commas and colons, and kCompact
// puts none. A compact container also overrides the one-line request of "range", which comes out
// as [0,-40].
TEST(JsonWriter, LayoutsNestAsAsked) {
  const struct {
    JsonLayout layout;
    const char* text;
  } cases[] = {
      {JsonLayout::kLines,
       "{\n"
       "  \"name\": \"Bip01\",\n"
       "  \"range\": [0, -40],\n"
       "  \"keys\": [\n"
       "    {\n"
       "      \"frame\": 0,\n"
       "      \"on\": true\n"
       "    },\n"
       "    []\n"
       "  ],\n"
       "  \"empty\": {},\n"
       "  \"off\": false\n"
       "}\n"},
      // Inside a one-line container the one-line "range" and the rest stay on its line.
      {JsonLayout::kOneLine,
       "{\"name\": \"Bip01\", \"range\": [0, -40], \"keys\": [{\"frame\": 0, \"on\": true}, []], "
       "\"empty\": {}, \"off\": false}\n"},
      {JsonLayout::kCompact,
       "{\"name\":\"Bip01\",\"range\":[0,-40],\"keys\":[{\"frame\":0,\"on\":true},[]],"
       "\"empty\":{},\"off\":false}\n"},
  };
  for (const auto& c : cases) {
    JsonWriter json({.layout = c.layout});
    WriteDocument(json);
    EXPECT_EQ(json.Text(), c.text);
  }
}

// LineBreak(n) starts a new line with n spaces, but the comma owed before the next item still goes
// ahead of the break: 7, LineBreak(2), 8 gives "7,", a newline, two spaces and "8".
TEST(JsonWriter, LineBreaksAndCompactLinesInsideLines) {
  // A scene's layout: compact, a line a node, keys indented under their node.
  const auto scene = [](JsonWriter& json) {
    json.BeginObject();
    json.Key("version");
    json.Int(1);
    json.LineBreak(0);
    json.Key("nodes");
    json.BeginArray();
    for (int n = 0; n < 2; ++n) {
      json.LineBreak(0);
      json.BeginObject();
      json.Key("id");
      json.Int(n);
      json.LineBreak(1);
      json.Key("keys");
      json.BeginArray();
      // No comma is owed before a first element, so the break directly follows the bracket.
      json.LineBreak(2);
      json.Int(7);
      json.LineBreak(2);
      json.Int(8);
      json.EndArray();
      json.EndObject();
    }
    // With no item after it, this break puts the closing bracket on its own line without leaving a
    // trailing comma.
    json.LineBreak(0);
    json.EndArray();
    json.EndObject();
  };
  const struct {
    JsonLayout layout;
    const char* text;
  } cases[] = {
      {JsonLayout::kCompact,
       "{\"version\":1,\n\"nodes\":[\n{\"id\":0,\n \"keys\":[\n  7,\n  8]},\n"
       "{\"id\":1,\n \"keys\":[\n  7,\n  8]}\n]}\n"},
      {JsonLayout::kOneLine,
       "{\"version\": 1,\n\"nodes\": [\n{\"id\": 0,\n \"keys\": [\n  7,\n  8]},\n"
       "{\"id\": 1,\n \"keys\": [\n  7,\n  8]}\n]}\n"},
      // Members of kLines containers start their own lines; the breaks change nothing.
      {JsonLayout::kLines,
       "{\n  \"version\": 1,\n  \"nodes\": [\n    {\n      \"id\": 0,\n      \"keys\": [\n"
       "        7,\n        8\n      ]\n    },\n    {\n      \"id\": 1,\n      \"keys\": [\n"
       "        7,\n        8\n      ]\n    }\n  ]\n}\n"},
  };
  for (const auto& c : cases) {
    JsonWriter json({.layout = c.layout});
    scene(json);
    EXPECT_EQ(json.Text(), c.text);
  }

  // Compact nodes a line each inside an indented document, as the sample scenes are written.
  JsonWriter json;
  json.BeginObject();
  json.Key("nodes");
  json.BeginArray();
  for (const char* name : {"Bip01", "Sword"}) {
    // The node's own layout governs its inside, while the enclosing kLines array still gives each
    // node an indented line.
    json.BeginObject(JsonLayout::kCompact);
    json.Key("name");
    json.String(name);
    json.Key("size");
    json.BeginArray(JsonLayout::kLines);  // stays on the node's line
    json.Double(0.5);
    // Written as 1, not 1.0, because the default notation for doubles is the shortest one.
    json.Double(1.0);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  EXPECT_EQ(json.Text(),
            "{\n  \"nodes\": [\n    {\"name\":\"Bip01\",\"size\":[0.5,1]},\n"
            "    {\"name\":\"Sword\",\"size\":[0.5,1]}\n  ]\n}\n");
}

TEST(JsonWriter, TakeTextLeavesAnEmptyWriterOfTheSameStyle) {
  JsonWriter json({.layout = JsonLayout::kCompact});
  json.EndObject();  // nothing open: ignored
  EXPECT_EQ(json.Text(), "");
  json.BeginArray();
  json.Int(1);
  EXPECT_EQ(json.Text(), "[1");  // not complete until the outermost container closes
  json.EndArray();
  EXPECT_EQ(json.TakeText(), "[1]\n");
  EXPECT_EQ(json.Text(), "");
  json.BeginArray();
  // Two elements are needed to show that the compact style survived TakeText: the result has no
  // space after the comma. It also has no comma left over from the first document.
  json.Int(2);
  json.Int(3);
  json.EndArray();
  EXPECT_EQ(json.TakeText(), "[2,3]\n");
}

// Texts far longer than the writer's staging buffer, long strings and many short pieces, read
// part-way and after the end.
TEST(JsonWriter, LongTextsComeOutWhole) {
  const std::string name(3000, 'n');
  std::string expected = "[\"" + name + "\"";
  JsonWriter json({.layout = JsonLayout::kCompact});
  json.BeginArray();
  json.String(name);
  for (int i = 0; i < 5000; ++i) {
    json.Int(i);
    expected += "," + std::to_string(i);
    if (i == 2500) {
      // Reading here must include pieces still waiting in the buffer and must not disturb what is
      // written afterwards; the final comparison would show a lost or repeated piece.
      EXPECT_EQ(json.Text(), expected);
    }
  }
  // An empty string is still an element and needs its comma and quotes, even after thousands of
  // others.
  json.String("");
  json.EndArray();
  expected += ",\"\"]\n";
  EXPECT_EQ(json.Text(), expected);
  // Matches the line above because Text leaves the content in place for TakeText to hand over.
  EXPECT_EQ(json.TakeText(), expected);
}

}  // namespace
}  // namespace tervalo::text
