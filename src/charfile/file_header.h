// The header TCE and TAE files start with, in its two layouts, which the two formats lay out
// alike and only name differently: revision 2.1's 256-byte block (the title text zero-filled to
// 128 bytes, the float version 2.1, the four frame fields, 108 reserved zero bytes) and
// revision 1's five int32s (the version 1, then the same four fields). Also the loaders' first
// check of a file against the layout they read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "charfile/byte_reader.h"
#include "charfile/field_reader.h"
#include "platform/reasons.h"

namespace tervalo {

inline constexpr int kHeaderLayout1 = 1;
inline constexpr int kHeaderLayout21 = 21;
inline constexpr std::size_t kHeaderBlockSize = 256;  // layout 2.1
inline constexpr std::size_t kHeaderTitleSize = 128;  // layout 2.1: the title field
inline constexpr float kHeaderBlockVersion = 2.1f;    // bit pattern 0x40066666, compared exactly

// kHeaderLayout1 when data starts with the int32 1, kHeaderLayout21 when the float at offset 128
// is exactly 2.1, else 0 (unknown, or too short to tell).
int HeaderLayoutOf(const std::uint8_t* data, std::size_t size);

struct FileHeader {
  std::string title;  // layout 2.1: the text up to its terminator, at most 127 bytes
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::int32_t frameSpeed = 0;  // the third field, whatever the format calls it
  std::int32_t ticksPerFrame = 0;
};

// A format's words for its header in refusals.
struct FileHeaderNames {
  const char* format;  // "TCE", "TAE"
  const char* layout;  // what the format calls a layout: "revision", "version"
  const char* title;   // the 2.1 text field
  const char* firstFrame;
  const char* lastFrame;
  const char* frameSpeed21;  // the third field in layout 2.1 ...
  const char* frameSpeed1;   // ... and in layout 1
  const char* ticksPerFrame;
};

// The TCE and TAE formats' words.
inline constexpr FileHeaderNames kTceHeaderNames = {
    .format = "TCE",
    .layout = "revision",
    .title = "title",
    .firstFrame = "firstFrame",
    .lastFrame = "lastFrame",
    .frameSpeed21 = "frameRate",
    .frameSpeed1 = "frameSpeed",
    .ticksPerFrame = "ticksPerFrame",
};
inline constexpr FileHeaderNames kTaeHeaderNames = {
    .format = "TAE",
    .layout = "version",
    .title = "identification text",
    .firstFrame = "first frame",
    .lastFrame = "last frame",
    .frameSpeed21 = "frame speed",
    .frameSpeed1 = "frame speed",
    .ticksPerFrame = "ticks per frame",
};

// Reads the header of layout (kHeaderLayout1 or kHeaderLayout21) into *header; its version field
// is read, not checked. A short header fails in as every FieldReader read does.
void ReadFileHeader(FieldReader& in, int layout, const FileHeaderNames& names, FileHeader* header);

// Appends the header of layout. False, with a reason in *error and nothing appended, when the
// 2.1 title does not fit its field or would make the file read as layout 1.
bool WriteFileHeader(ByteWriter& out, int layout, const FileHeader& header,
                     const FileHeaderNames& names, std::string* error);

// The parsers' refusal of data in neither layout.
std::string UnknownLayoutReason(std::size_t size, const FileHeaderNames& names);

enum class LayoutCheck { kOk, kOtherLayout, kTooShort };

// A loader's check that the file of path holds the layout it reads, before parsing: kTooShort
// (an error naming the file added to *reasons) when it is too short for the version field that
// loader reads, kOtherLayout (the version notice) for any other layout, else kOk. reasons may be
// null.
LayoutCheck CheckFileLayout(const std::string& path, const std::vector<std::uint8_t>& bytes,
                            int wanted, const FileHeaderNames& names, Reasons* reasons);

}  // namespace tervalo
