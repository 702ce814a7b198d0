/*
 * Turns a parser's failed reads and checks into a message with the field, the record and the byte
 * offset. Offsets are noted before a read, because the reader moves on, and faults go to Fail,
 * directly or through Short and NotFinite. Fail stores only the first reason and sets failed_,
 * which later reads test first, so a parser may run several reads in a row and look at the outcome
 * once. SetContext has to come before a record's reads, or the message names the previous one.
 */
#include "charfile/field_reader.h"

#include <cmath>
#include <cstddef>

#include "charfile/file_io.h"

namespace tervalo {

bool FieldReader::Skip(std::size_t n, const char* what) {
  if (failed_) return false;
  const std::size_t at = reader_.Offset();
  if (!reader_.Skip(n)) return Short(what, n, at);
  return true;
}

// A bad length is reported at the length field, missing text at the first text byte: with the
// length at byte 24, a length of 300 is refused at 24, and a length of 10 with 6 bytes left at 28.
// A refusal leaves *out as it was.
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

// Bounds what the caller allocates next, as Records resizes to *count straight after. With
// minRecordSize 36 and 500 bytes left, a count of 1000 needs 36000 bytes and is refused. *count
// may hold the bad value then, so the result must be tested first.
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

bool FieldReader::NotFinite(const char* what, std::size_t index, const char* field,
                            std::size_t at) {
  return Fail(FormatC("%s[%zu].%s is not a finite number", what, index, field), at);
}

bool FieldReader::FiniteMatrix(const Matrix4& m, const char* what, std::size_t at) {
  static const char* const kNames[16] = {"m11", "m12", "m13", "m14", "m21", "m22", "m23", "m24",
                                         "m31", "m32", "m33", "m34", "m41", "m42", "m43", "m44"};
  // Relies on Matrix4 being 16 floats in a row, m11 to m44: element 5 is m22, reported 20 bytes
  // past at.
  const float* f = reinterpret_cast<const float*>(&m);
  for (int i = 0; i < 16; ++i) {
    if (!std::isfinite(f[i])) {
      return Fail(FormatC("%s.%s is not a finite number", what, kNames[i]),
                  at + static_cast<std::size_t>(i) * sizeof(float));
    }
  }
  return true;
}

bool FieldReader::FiniteVertices(std::vector<MeshVertex>& vertices, const char* what,
                                 std::size_t at) {
  static const char* const kPosition[3] = {"position.x", "position.y", "position.z"};
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    MeshVertex& v = vertices[i];
    const float p[3] = {v.position.x, v.position.y, v.position.z};
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(p[k])) {
        return NotFinite(what, i, kPosition[k],
                         at + i * sizeof(MeshVertex) + offsetof(MeshVertex, position) +
                             static_cast<std::size_t>(k) * sizeof(float));
      }
    }
    // Old exports wrote degenerate faces' normals as NaN; such a vertex still draws, unlit.
    if (!std::isfinite(v.normal.x) || !std::isfinite(v.normal.y) || !std::isfinite(v.normal.z)) {
      // One bad component clears the whole normal and counts once. The counter is not reset
      // between arrays, so a count per object is the difference before and after its vertices.
      v.normal = Vector3{};
      ++zeroedNormals_;
    }
  }
  return true;
}

bool FieldReader::FiniteWeights(const std::vector<BoneWeight>& weights, const char* what,
                                std::size_t at) {
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (!std::isfinite(weights[i].weight)) {
      return NotFinite(what, i, "weight", at + i * sizeof(BoneWeight));
    }
  }
  return true;
}

// Separate from Array, which cannot tell a position track from a rotation track. The offset at
// must be taken before the keys are read; the half the track does not use may hold any value.
bool FieldReader::FiniteKeys(const std::vector<AnimKey>& keys, bool rotation, const char* what,
                             std::size_t at) {
  static const char* const kPosition[3] = {"position.x", "position.y", "position.z"};
  static const char* const kRotation[4] = {"rotation.w", "rotation.x", "rotation.y", "rotation.z"};
  if (failed_) return false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const AnimKey& k = keys[i];
    const std::size_t base = at + i * sizeof(AnimKey);
    if (!std::isfinite(k.time)) return NotFinite(what, i, "time", base);
    if (rotation) {
      const float q[4] = {k.rotation.w, k.rotation.x, k.rotation.y, k.rotation.z};
      for (int c = 0; c < 4; ++c) {
        if (!std::isfinite(q[c])) {
          return NotFinite(
              what, i, kRotation[c],
              base + offsetof(AnimKey, rotation) + static_cast<std::size_t>(c) * sizeof(float));
        }
      }
    } else {
      const float p[3] = {k.position.x, k.position.y, k.position.z};
      for (int c = 0; c < 3; ++c) {
        if (!std::isfinite(p[c])) {
          return NotFinite(
              what, i, kPosition[c],
              base + offsetof(AnimKey, position) + static_cast<std::size_t>(c) * sizeof(float));
        }
      }
    }
  }
  return true;
}

// The result is false either way, so callers can return it directly. A full message reads: object
// 3 "Bip01": vertexCount -5 is negative (at byte 412).
bool FieldReader::Fail(const std::string& reason, std::size_t at) {
  if (failed_) return false;
  failed_ = true;
  error_ = context_.empty() ? reason : context_ + ": " + reason;
  error_ += FormatC(" (at byte %zu)", at);
  return false;
}

bool FieldReader::Short(const char* what, std::size_t need, std::size_t at) {
  // Once the reader has failed, the bytes left are worked out from the field's start: in 100 bytes
  // of data, a 4-byte read at 98 reports 2 remaining.
  return Fail(FormatC("the data ends early: %s needs %zu bytes but only %zu remain", what, need,
                      reader_.Failed() ? reader_.Size() - at : reader_.Remaining()),
              at);
}

std::string RecordContext(const char* kind, std::size_t index, const std::string& name) {
  std::string shown;
  for (const char c : name) {
    // Tested before each byte, on the escaped text: a name of exactly 40 plain characters is shown
    // whole, and an escape begun at length 39 brings it to 43 before the dots.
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

void ReportZeroedNormalsOf(const std::string& path, std::size_t index, const std::string& name,
                           int count, Reasons* reasons) {
  AddNotice(reasons, FormatC("%s: %s: %d vertex normal%s not a finite number; drawn as zero.",
                             BareFileName(path).c_str(),
                             RecordContext("object", index, name).c_str(), count,
                             count == 1 ? " is" : "s are"));
}

}  // namespace tervalo
