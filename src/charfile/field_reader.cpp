#include "charfile/field_reader.h"

#include "charfile/file_io.h"

namespace tervalo {

bool FieldReader::Skip(std::size_t n, const char* what) {
  if (failed_) return false;
  const std::size_t at = reader_.Offset();
  if (!reader_.Skip(n)) return Short(what, n, at);
  return true;
}

bool FieldReader::String(std::string* out, const char* what) {
  std::int32_t length = 0;
  const std::size_t at = reader_.Offset();
  if (!Read(&length, what)) return false;
  if (length < 0) return Fail(FormatC("%s length %d is negative", what, length), at);
  if (length >= kNameSize) {
    return Fail(FormatC("%s length %d is %d or more", what, length, kNameSize), at);
  }
  const std::size_t bytesAt = reader_.Offset();
  std::string text(static_cast<std::size_t>(length), '\0');
  if (!reader_.ReadBytes(text.data(), text.size())) {
    return Short(what, text.size(), bytesAt);
  }
  *out = std::move(text);
  return true;
}

bool FieldReader::Count(std::int32_t* count, std::size_t minRecordSize, const char* what,
                        std::int64_t limit) {
  const std::size_t at = reader_.Offset();
  if (!Read(count, what)) return false;
  if (*count < 0) return Fail(FormatC("%s %d is negative", what, *count), at);
  if (limit >= 0 && *count > limit) {
    return Fail(FormatC("%s %d is above %lld", what, *count, static_cast<long long>(limit)), at);
  }
  if (!reader_.CanHold(*count, minRecordSize)) {
    return Fail(
        FormatC("%s %d needs at least %llu bytes but only %zu remain", what, *count,
                static_cast<unsigned long long>(*count) * minRecordSize, reader_.Remaining()),
        at);
  }
  return true;
}

bool FieldReader::Fail(const std::string& reason, std::size_t at) {
  if (failed_) return false;
  failed_ = true;
  error_ = context_.empty() ? reason : context_ + ": " + reason;
  error_ += FormatC(" (at byte %zu)", at);
  return false;
}

bool FieldReader::Short(const char* what, std::size_t need, std::size_t at) {
  return Fail(FormatC("the data ends early: %s needs %zu bytes but only %zu remain", what, need,
                      reader_.Failed() ? reader_.Size() - at : reader_.Remaining()),
              at);
}

std::string RecordContext(const char* kind, std::size_t index, const std::string& name) {
  std::string shown;
  for (const char c : name) {
    if (shown.size() >= 40) {
      shown += "...";
      break;
    }
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80) {
      AppendFormatC(shown, "\\x%02X", b);
    } else {
      shown += c;
    }
  }
  return FormatC("%s %zu \"%s\"", kind, index, shown.c_str());
}

}  // namespace tervalo
