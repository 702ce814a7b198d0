// JsonWriter: the one writer of JSON text, streaming into a string it owns. Every JSON file and
// report the system writes goes through it: the tool's --json reports (two-space indent, short
// containers on one line, names as bytes), the scene files of `tervalo import` (compact, with
// the line breaks the caller asks for) and of `tervalo samples` (a member a line, each node
// compact on its line), names as UTF-8.
//
// Layout. Each container has a JsonLayout: kLines puts each member on a line of its own, indented
// two spaces a level, with ": " after a key; kOneLine keeps the members on one line with ", "
// between them and ": " after a key; kCompact keeps them on one line with "," and ":" only.
// Whatever opens inside a kOneLine or kCompact container takes that container's layout. Closing
// the outermost container ends the text with a newline.
//
// Strings (keys and values). '"', '\\', '\n' and '\t' are escaped as \" \\ \n \t, every other
// byte below 0x20 as \u00XX (upper-case hex). JsonStrings::kBytes also writes 0x7f and every byte
// of 0x80 or above as \u00XX on its own, so a name in any code page keeps its bytes and the text
// stays printable ASCII; JsonStrings::kUtf8 passes those bytes through unchanged (the caller's
// text is UTF-8; it is not checked).
//
// Numbers. Int writes decimal digits. Float writes "%.9g" (the C locale, whatever the program's),
// which reads back to the same float; "-0" for negative zero. Double writes digits that read back
// to the same double, in JsonDoubles' notation, and never "-0": negative zero is written as zero.
// NaN and the infinities, which JSON lacks, are written as the strings "NaN", "Infinity" and
// "-Infinity" (Float, and Double unless JsonStyle::nonFiniteAsZero).
//
// The writer does not check the order of its calls: a Key inside an array or a value without a
// Key inside an object gives text that is not JSON; an End with no container open is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::text {

enum class JsonLayout { kLines, kOneLine, kCompact };

enum class JsonStrings { kBytes, kUtf8 };

enum class JsonDoubles {
  // As short as possible, fixed or exponent notation, whichever is shorter (fixed on a tie):
  // 1, 0.5, 0.00012, 1e-04, 1e+06, 123456.75.
  kShortest,
  // Digits that read back to the same double from the Grisu2 generator, the shortest in most
  // cases but not all (0.098808 comes out as 0.09880800000000001), always with a point or an
  // exponent: fixed notation while the point falls at most 15 digits after the first digit and
  // at most 4 zeros follow it, a whole number with ".0" (1.0, 0.0001, 123456789012345.0),
  // otherwise d.ddde+XX with at least two exponent digits (1e-05, 1.5e+16).
  kRoundTripWithPoint,
};

struct JsonStyle {
  JsonStrings strings = JsonStrings::kBytes;
  JsonDoubles doubles = JsonDoubles::kShortest;
  // The layout of the containers Begin*() opens without a layout of their own.
  JsonLayout layout = JsonLayout::kLines;
  // Double writes NaN and the infinities as 0 (files whose readers take numbers only).
  bool nonFiniteAsZero = false;
};

class JsonWriter {
 public:
  JsonWriter() = default;
  explicit JsonWriter(const JsonStyle& style) : style_(style) {}

  // Without a layout: the style's.
  void BeginObject() { Open('{', style_.layout); }
  void BeginObject(JsonLayout layout) { Open('{', layout); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('[', style_.layout); }
  void BeginArray(JsonLayout layout) { Open('[', layout); }
  void EndArray() { Close(']'); }

  // The name of the next member of the current object.
  void Key(std::string_view name);
  void String(std::string_view text);
  void Int(std::int64_t value);
  void Float(float value);
  void Double(double value);
  void Bool(bool value);

  // In a kOneLine or kCompact container: the next member, element or closing bracket starts on
  // a new line indented by `spaces` spaces (after the comma, if one comes first). Ignored in a
  // kLines container, whose members start lines anyway.
  void LineBreak(int spaces);

  // The text so far; complete (with a final newline) once every container is closed. The
  // reference stays valid until the writer's next call.
  const std::string& Text() const;
  // The text, moved out; the writer is left empty with its style.
  std::string TakeText();

 private:
  struct Level {
    JsonLayout layout = JsonLayout::kLines;
    bool empty = true;
  };
  // Bytes go through a small staging buffer: the scenes of long clips are millions of short
  // pieces, and one string append each costs more than the writing.
  void Put(char c) {
    if (staged_ == sizeof stage_) Flush();
    stage_[staged_++] = c;
  }
  void Put(std::string_view bytes);
  void PutSpaces(std::size_t count);
  void Flush() const;
  void BeforeValue();
  void Newline();
  void Open(char bracket, JsonLayout layout);
  void Close(char bracket);
  // text quoted and escaped, then `after` as it is.
  void Quote(std::string_view text, std::string_view after = {});

  JsonStyle style_;
  mutable std::string out_;
  mutable char stage_[1024];
  mutable std::size_t staged_ = 0;
  std::vector<Level> levels_;
  bool afterKey_ = false;
  int breakSpaces_ = -1;  // -1: no LineBreak pending
};

}  // namespace tervalo::text
