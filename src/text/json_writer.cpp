#include "text/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

namespace tervalo::text {
namespace {

// Room for any number the writer formats: a double's 17 digits, sign, point and exponent.
constexpr std::size_t kNumberRoom = 32;

// The sample set's scene files have always carried these digits, so they come from the same
// Grisu2 generator and layout; std::to_chars would give different (shorter) digits for some.
char* RoundTripWithPoint(char* first, double value) {
  return nlohmann::detail::to_chars(first, first + kNumberRoom, value);
}

std::string_view NonFiniteName(double value) {
  return std::isnan(value) ? "\"NaN\"" : value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
}

// Whether a byte is escaped, per string mode (JsonStrings' order).
constexpr auto kEscaped = [] {
  std::array<std::array<bool, 256>, 2> escaped{};
  for (int mode = 0; mode < 2; ++mode) {
    for (int b = 0; b < 256; ++b) {
      const bool high = b >= 0x7f && static_cast<JsonStrings>(mode) == JsonStrings::kBytes;
      escaped[mode][b] = b < 0x20 || b == '"' || b == '\\' || high;
    }
  }
  return escaped;
}();

}  // namespace

const std::string& JsonWriter::Text() const {
  Flush();
  return out_;
}

std::string JsonWriter::TakeText() {
  Flush();
  std::string text = std::move(out_);
  out_.clear();
  levels_.clear();
  afterKey_ = false;
  breakSpaces_ = -1;
  return text;
}

void JsonWriter::Flush() const {
  out_.append(stage_, staged_);
  staged_ = 0;
}

void JsonWriter::Put(std::string_view bytes) {
  if (bytes.empty()) return;  // an empty view may hold no pointer, which memcpy must not get
  if (bytes.size() > sizeof stage_ - staged_) {
    Flush();
    if (bytes.size() > sizeof stage_) {
      out_ += bytes;
      return;
    }
  }
  std::memcpy(stage_ + staged_, bytes.data(), bytes.size());
  staged_ += bytes.size();
}

void JsonWriter::PutSpaces(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Put(' ');
}

void JsonWriter::Newline() {
  Put('\n');
  PutSpaces(2 * levels_.size());
}

void JsonWriter::LineBreak(int spaces) { breakSpaces_ = spaces < 0 ? 0 : spaces; }

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) Put(',');
  if (level.layout == JsonLayout::kLines) {
    Newline();
  } else if (breakSpaces_ >= 0) {
    Put('\n');
    PutSpaces(static_cast<std::size_t>(breakSpaces_));
  } else if (!level.empty && level.layout == JsonLayout::kOneLine) {
    Put(' ');
  }
  breakSpaces_ = -1;
  level.empty = false;
}

void JsonWriter::Open(char bracket, JsonLayout layout) {
  BeforeValue();
  Put(bracket);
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
    Put('\n');
    PutSpaces(static_cast<std::size_t>(breakSpaces_));
  }
  breakSpaces_ = -1;
  Put(bracket);
  if (levels_.empty()) Put('\n');
}

void JsonWriter::Quote(std::string_view text, std::string_view after) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::array<bool, 256>& escaped = kEscaped[static_cast<int>(style_.strings)];
  Put('"');
  std::size_t run = 0;  // the start of the bytes not yet written
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!escaped[b]) continue;
    Put(text.substr(run, i - run));
    run = i + 1;
    switch (b) {
      case '"':
        Put("\\\"");
        break;
      case '\\':
        Put("\\\\");
        break;
      case '\n':
        Put("\\n");
        break;
      case '\t':
        Put("\\t");
        break;
      default: {
        // One escape per byte: in kBytes the names are bytes of the exporter's code page.
        const char escape[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xf]};
        Put(std::string_view(escape, sizeof escape));
      }
    }
  }
  Put(text.substr(run));
  Put('"');
  Put(after);
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  const bool compact = !levels_.empty() && levels_.back().layout == JsonLayout::kCompact;
  Quote(name, compact ? std::string_view(":") : std::string_view(": "));
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  Quote(text);
}

void JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  char buffer[kNumberRoom];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  Put(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
}

void JsonWriter::Float(float value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    Put(NonFiniteName(value));
    return;
  }
  // std::to_chars never looks at the locale; the general format with 9 digits is "%.9g", the
  // fewest digits that always read back a float.
  char buffer[kNumberRoom];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                               std::chars_format::general, 9);
  Put(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
}

void JsonWriter::Double(double value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    if (!style_.nonFiniteAsZero) {
      Put(NonFiniteName(value));
      return;
    }
    value = 0.0;
  }
  const bool shortest = style_.doubles == JsonDoubles::kShortest;
  if (value == 0.0) {
    Put(shortest ? "0" : "0.0");
    return;
  }
  char buffer[kNumberRoom];
  const char* end = shortest ? std::to_chars(buffer, buffer + sizeof buffer, value).ptr
                             : RoundTripWithPoint(buffer, value);
  Put(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  Put(value ? "true" : "false");
}

}  // namespace tervalo::text
