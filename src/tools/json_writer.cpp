/*
 * Builds JSON text in one string, tracking the open containers on a stack. Each value, key and
 * opening bracket first passes through BeforeValue, which writes the comma and line break its
 * container calls for; a closing bracket pops the level again. A key raises afterKey_ so that the
 * value after it follows on the same line. Callers must pair each Begin with its End and follow
 * each Key with one value.
 */
#include "tools/json_writer.h"

#include <cinttypes>
#include <cmath>

#include "charfile/file_io.h"

namespace tervalo::tool {

std::string JsonQuote(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b >= 0x7f) {
      // One escape per byte: the names are bytes in the exporter's code page, not UTF-8.
      AppendFormatC(out, "\\u%04X", b);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string JsonFloat(float value) {
  if (std::isnan(value)) return "\"NaN\"";
  if (std::isinf(value)) return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  return FormatC("%.9g", static_cast<double>(value));
}

void JsonWriter::Newline() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += level.oneLine ? ", " : ",";
  if (!level.oneLine) Newline();
  level.empty = false;
}

void JsonWriter::Open(char bracket, bool array, bool oneLine) {
  BeforeValue();
  out_ += bracket;
  // Whatever opens inside a one-line container stays on that line too.
  const bool inherit = !levels_.empty() && levels_.back().oneLine;
  levels_.push_back({array, oneLine || inherit, true});
}

void JsonWriter::Close(char bracket) {
  // Copied before the pop, which has to come before Newline: the indent is taken from the stack's
  // depth, and the bracket belongs one level further out. An empty container closes on its own
  // line, as {} or [].
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty && !level.oneLine) Newline();
  out_ += bracket;
  if (levels_.empty()) out_ += '\n';
}

void JsonWriter::BeginObject(bool oneLine) { Open('{', false, oneLine); }

void JsonWriter::EndObject() { Close('}'); }

void JsonWriter::BeginArray(bool oneLine) { Open('[', true, oneLine); }

void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += JsonQuote(name);
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view bytes) {
  BeforeValue();
  out_ += JsonQuote(bytes);
}

void JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  AppendFormatC(out_, "%" PRId64, value);
}

void JsonWriter::Float(float value) {
  BeforeValue();
  out_ += JsonFloat(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

}  // namespace tervalo::tool
