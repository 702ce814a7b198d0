// The file parsers' reading layer: a ByteReader that refuses bad lengths and counts with a
// reason naming the record being read and the byte offset. After the first refusal every read
// fails and the first reason is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "charfile/byte_reader.h"
#include "charfile/records.h"
#include "platform/hresult.h"

namespace tervalo {

class FieldReader {
 public:
  FieldReader(const std::uint8_t* data, std::size_t size) : reader_(data, size) {}

  // Names the record the next reasons refer to, e.g. "object 3 \"Bip01\"" ("" for the header).
  void SetContext(std::string context) { context_ = std::move(context); }

  template <typename T>
  bool Read(T* out, const char* what) {
    if (failed_) return false;
    const std::size_t at = reader_.Offset();
    if (!reader_.Read(out)) return Short(what, sizeof(T), at);
    return true;
  }
  bool Skip(std::size_t n, const char* what);

  // A file string into out: int32 length, then the bytes. Refuses a length below 0 or of
  // kNameSize (260) or more, and bytes beyond the data.
  bool String(std::string* out, const char* what);

  // An int32 count of records of at least minRecordSize bytes each; refuses a count below 0,
  // one whose records could not fit in the bytes left, or one above limit (when limit >= 0).
  bool Count(std::int32_t* count, std::size_t minRecordSize, const char* what,
             std::int64_t limit = -1);

  // count records of T into out (count already checked with Count).
  template <typename T>
  bool Array(std::vector<T>* out, std::int32_t count, const char* what) {
    if (failed_) return false;
    const std::size_t at = reader_.Offset();
    if (!reader_.CanHold(count, sizeof(T))) {
      return Short(what, static_cast<std::size_t>(count) * sizeof(T), at);
    }
    out->resize(static_cast<std::size_t>(count));
    return reader_.ReadArray(out->data(), count);
  }

  // An int32 count of records of at least minRecordSize bytes each (as Count), then
  // parse(index, count, record) for each record in order until one returns false. False once
  // anything failed.
  template <typename Record, typename Parse>
  bool Records(std::vector<Record>* records, std::size_t minRecordSize, const char* what,
               Parse parse) {
    std::int32_t count = 0;
    if (!Count(&count, minRecordSize, what)) return false;
    records->resize(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      if (!parse(i, count, (*records)[static_cast<std::size_t>(i)])) return false;
    }
    return true;
  }

  // Refuses with reason (about the current context) at the given offset.
  bool Fail(const std::string& reason, std::size_t at);
  bool Fail(const std::string& reason) { return Fail(reason, reader_.Offset()); }

  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  std::size_t Offset() const { return reader_.Offset(); }
  std::size_t Remaining() const { return reader_.Remaining(); }

 private:
  bool Short(const char* what, std::size_t need, std::size_t at);

  ByteReader reader_;
  std::string context_;
  std::string error_;
  bool failed_ = false;
};

// A parser's end: E_FAIL with the first reason in *error once any read failed; else S_OK with
// doc, its trailingBytes set to the bytes left, moved to *out.
template <typename Document>
HRESULT FinishParse(const FieldReader& in, Document& doc, Document* out, std::string* error) {
  if (in.Failed()) {
    *error = in.Error();
    return E_FAIL;
  }
  doc.trailingBytes = in.Remaining();
  *out = std::move(doc);
  return S_OK;
}

// "object 3 \"name\"" with the name's bytes 0x80 and above and control bytes as \xNN, cut to
// 40 characters so a message stays readable.
std::string RecordContext(const char* kind, std::size_t index, const std::string& name);

}  // namespace tervalo
