// A small streaming JSON writer for the tool's reports: objects and arrays indented by two
// spaces, short objects and arrays optionally kept on one line. Strings are bytes: '"', '\\' and
// control bytes are escaped, and every byte of 0x80 or above is written as \u00XX on its own,
// so names in any code page come out as valid JSON that keeps their bytes. Floats use "%.9g" in
// the C locale, which reads back to the same float; NaN and infinities, which JSON lacks, are
// written as the strings "NaN", "Infinity" and "-Infinity".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::tool {

class JsonWriter {
 public:
  // oneLine: the members or elements are written on one line (short records and vectors).
  void BeginObject(bool oneLine = false);
  void EndObject();
  void BeginArray(bool oneLine = false);
  void EndArray();
  // The name of the next member of the current object.
  void Key(std::string_view name);
  void String(std::string_view bytes);
  void Int(std::int64_t value);
  void Float(float value);
  void Bool(bool value);

  // The text so far; complete (with a final newline) once every container is closed.
  const std::string& Text() const { return out_; }

 private:
  struct Level {
    bool array = false;
    bool oneLine = false;
    bool empty = true;
  };
  void BeforeValue();
  void Newline();
  void Open(char bracket, bool array, bool oneLine);
  void Close(char bracket);

  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// s as a JSON string literal, quotes included, escaped as above.
std::string JsonQuote(std::string_view bytes);
// value as JSON: "%.9g", or the quoted names of the values JSON lacks.
std::string JsonFloat(float value);

}  // namespace tervalo::tool
