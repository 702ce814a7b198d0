#include "text/json_writer.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tervalo::text {
namespace {

// std::to_chars never looks at the locale, so a program that sets LC_NUMERIC still writes points.
template <class T, class... Format>
void AppendChars(std::string& out, T value, Format... format) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
  out.append(buffer, r.ptr);
}

void AppendNonFinite(std::string& out, double value) {
  out += std::isnan(value) ? "\"NaN\"" : value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
}

// The sample set's scene files have always carried these digits, so they come from the same
// Grisu2 generator and layout; std::to_chars would give different (shorter) digits for some.
void AppendRoundTripWithPoint(std::string& out, double value) {
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace

std::string JsonWriter::TakeText() {
  std::string text = std::move(out_);
  out_.clear();
  levels_.clear();
  afterKey_ = false;
  breakSpaces_ = -1;
  return text;
}

void JsonWriter::Newline() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::LineBreak(int spaces) { breakSpaces_ = spaces < 0 ? 0 : spaces; }

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  if (level.layout == JsonLayout::kLines) {
    Newline();
  } else if (breakSpaces_ >= 0) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(breakSpaces_), ' ');
  } else if (!level.empty && level.layout == JsonLayout::kOneLine) {
    out_ += ' ';
  }
  breakSpaces_ = -1;
  level.empty = false;
}

void JsonWriter::Open(char bracket, JsonLayout layout) {
  BeforeValue();
  out_ += bracket;
  // A line holds no lines: whatever opens inside a one-line container stays on its line.
  if (!levels_.empty() && levels_.back().layout != JsonLayout::kLines) {
    layout = levels_.back().layout;
  }
  levels_.push_back({layout, true});
}

void JsonWriter::Close(char bracket) {
  if (levels_.empty()) return;
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.layout == JsonLayout::kLines) {
    if (!level.empty) Newline();
  } else if (breakSpaces_ >= 0) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(breakSpaces_), ' ');
  }
  breakSpaces_ = -1;
  out_ += bracket;
  if (levels_.empty()) out_ += '\n';
}

void JsonWriter::Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned highest = style_.strings == JsonStrings::kBytes ? 0x7e : 0xff;
  out_ += '"';
  std::size_t run = 0;  // the start of the bytes not yet written
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const bool plain = b >= 0x20 && b <= highest && b != '"' && b != '\\';
    if (plain) continue;
    out_.append(text, run, i - run);
    run = i + 1;
    switch (b) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default: {
        // One escape per byte: in kBytes the names are bytes of the exporter's code page.
        const char escape[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xf]};
        out_.append(escape, sizeof escape);
      }
    }
  }
  out_.append(text, run, text.size() - run);
  out_ += '"';
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  Quote(name);
  const bool compact = !levels_.empty() && levels_.back().layout == JsonLayout::kCompact;
  out_ += compact ? ":" : ": ";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  Quote(text);
}

void JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  AppendChars(out_, value);
}

void JsonWriter::Float(float value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    AppendNonFinite(out_, value);
    return;
  }
  // The general format with 9 digits is "%.9g": the fewest digits that always read back a float.
  AppendChars(out_, static_cast<double>(value), std::chars_format::general, 9);
}

void JsonWriter::Double(double value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    if (!style_.nonFiniteAsZero) {
      AppendNonFinite(out_, value);
      return;
    }
    value = 0.0;
  }
  if (value == 0.0) {
    out_ += style_.doubles == JsonDoubles::kShortest ? "0" : "0.0";
  } else if (style_.doubles == JsonDoubles::kShortest) {
    AppendChars(out_, value);
  } else {
    AppendRoundTripWithPoint(out_, value);
  }
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

}  // namespace tervalo::text
