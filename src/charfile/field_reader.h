// The file parsers' reading layer: a ByteReader that refuses bad lengths and counts with a
// reason naming the record being read and the byte offset. After the first refusal every read
// fails and the first reason is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "charfile/byte_reader.h"
#include "charfile/records.h"
#include "platform/hresult.h"
#include "platform/reasons.h"

namespace tervalo {

class FieldReader {
 public:
  FieldReader(const std::uint8_t* data, std::size_t size) : reader_(data, size) {}

  // Names the record the next reasons refer to, e.g. "object 3 \"Bip01\"" ("" for the header).
  void SetContext(std::string context) { context_ = std::move(context); }

  // One value. A Matrix4 with a NaN or infinite element is refused, naming the element.
  template <typename T>
  bool Read(T* out, const char* what) {
    if (failed_) return false;
    const std::size_t at = reader_.Offset();
    if (!reader_.Read(out)) return Short(what, sizeof(T), at);
    if constexpr (std::is_same_v<T, Matrix4>) return FiniteMatrix(*out, what, at);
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

  // count records of T into out (count already checked with Count). NaN or infinite vertex
  // positions, weights and matrix elements are refused, naming the record, the field and its
  // offset; a NaN or infinite vertex normal is set to (0, 0, 0) and counted in ZeroedNormals.
  template <typename T>
  bool Array(std::vector<T>* out, std::int32_t count, const char* what) {
    if (failed_) return false;
    const std::size_t at = reader_.Offset();
    if (!reader_.CanHold(count, sizeof(T))) {
      return Short(what, static_cast<std::size_t>(count) * sizeof(T), at);
    }
    out->resize(static_cast<std::size_t>(count));
    if (!reader_.ReadArray(out->data(), count)) return false;
    if constexpr (std::is_same_v<T, MeshVertex>) return FiniteVertices(*out, what, at);
    if constexpr (std::is_same_v<T, BoneWeight>) return FiniteWeights(*out, what, at);
    if constexpr (std::is_same_v<T, Matrix4>) {
      for (std::size_t i = 0; i < out->size(); ++i) {
        if (!FiniteMatrix((*out)[i], what, at + i * sizeof(Matrix4))) return false;
      }
    }
    return true;
  }

  // Refuses keys (read at offset at) with a NaN or infinite time, or in the half the track uses
  // (the position of a position key, the rotation of a rotation key).
  bool FiniteKeys(const std::vector<AnimKey>& keys, bool rotation, const char* what,
                  std::size_t at);

  // Vertex normals set to zero so far because they were not finite.
  int ZeroedNormals() const { return zeroedNormals_; }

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
  bool NotFinite(const char* what, std::size_t index, const char* field, std::size_t at);
  bool FiniteMatrix(const Matrix4& m, const char* what, std::size_t at);
  bool FiniteVertices(std::vector<MeshVertex>& vertices, const char* what, std::size_t at);
  bool FiniteWeights(const std::vector<BoneWeight>& weights, const char* what, std::size_t at);

  int zeroedNormals_ = 0;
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

// One notice per object whose vertex normals were read as NaN or infinity (drawn as zero
// normals, so unlit); objects are records with name and zeroedNormals.
void ReportZeroedNormalsOf(const std::string& path, std::size_t index, const std::string& name,
                           int count, Reasons* reasons);
template <typename Object>
void ReportZeroedNormals(const std::string& path, const std::vector<Object>& objects,
                         Reasons* reasons) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].zeroedNormals > 0) {
      ReportZeroedNormalsOf(path, i, objects[i].name, objects[i].zeroedNormals, reasons);
    }
  }
}

// "object 3 \"name\"" with the name's bytes 0x80 and above and control bytes as \xNN, cut to
// 40 characters so a message stays readable.
std::string RecordContext(const char* kind, std::size_t index, const std::string& name);

}  // namespace tervalo
