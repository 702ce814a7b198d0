/*
 * Tells the two header layouts apart by their version fields and moves the title and frame fields
 * between the bytes and a FileHeader. CheckFileLayout and the parsers' choice of layout rest on
 * HeaderLayoutOf, and ReadFileHeader then trusts the layout it is given. WriteFileHeader refuses a
 * title that HeaderLayoutOf would take for layout 1, so the written layout is the one found again.
 * The names passed in affect messages only, not the bytes.
 */
#include "charfile/file_header.h"

#include <cstring>

#include "charfile/file_io.h"
#include "charfile/version_message.h"

namespace tervalo {
namespace {

// Where the 2.1 block keeps its version, and so how many bytes tell the layouts apart.
constexpr std::size_t kBlockVersionAt = kHeaderTitleSize;
constexpr std::size_t kBlockFramesAt = kBlockVersionAt + 4;
// The title ends at 128, the version at 132 and the four frame fields at 148, which leaves 256 -
// 148 = 108 reserved bytes.
constexpr std::size_t kBlockReservedAt = kBlockFramesAt + 16;

std::uint32_t FloatBits(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

}  // namespace

// Layout 1 is tested first and wins even if offset 128 holds 2.1. Only 132 bytes are needed to
// recognise layout 2.1, so a file cut at 140 passes here and fails later, in ReadFileHeader's
// reads.
int HeaderLayoutOf(const std::uint8_t* data, std::size_t size) {
  std::int32_t first = 0;
  std::uint32_t bits = 0;
  if (size >= 4) std::memcpy(&first, data, 4);
  if (size >= 4 && first == 1) return kHeaderLayout1;
  if (size >= kBlockFramesAt) std::memcpy(&bits, data + kBlockVersionAt, 4);
  if (size >= kBlockFramesAt && bits == FloatBits(kHeaderBlockVersion)) return kHeaderLayout21;
  return 0;
}

// The results of the reads are not tested because in keeps the first failure; the caller must ask
// in.Failed() before using *header. Any layout but 2.1 is read as layout 1, so 0 has to be ruled
// out beforehand.
void ReadFileHeader(FieldReader& in, int layout, const FileHeaderNames& names, FileHeader* header) {
  if (layout == kHeaderLayout21) {
    char title[kHeaderTitleSize] = {};
    float version = 0.0f;
    in.Read(&title, names.title);
    in.Read(&version, "version");
    in.Read(&header->firstFrame, names.firstFrame);
    in.Read(&header->lastFrame, names.lastFrame);
    in.Read(&header->frameSpeed, names.frameSpeed21);
    in.Read(&header->ticksPerFrame, names.ticksPerFrame);
    in.Skip(kHeaderBlockSize - kBlockReservedAt, "reserved header bytes");
    title[kHeaderTitleSize - 1] = '\0';
    header->title = title;
  } else {
    std::int32_t version = 0;
    in.Read(&version, "version");
    in.Read(&header->firstFrame, names.firstFrame);
    in.Read(&header->lastFrame, names.lastFrame);
    in.Read(&header->frameSpeed, names.frameSpeed1);
    in.Read(&header->ticksPerFrame, names.ticksPerFrame);
    header->title.clear();
  }
}

bool WriteFileHeader(ByteWriter& out, int layout, const FileHeader& header,
                     const FileHeaderNames& names, std::string* error) {
  if (layout == kHeaderLayout21) {
    // A title of 128 bytes would leave no room for the terminator, and one with a zero byte inside
    // would read back cut short there.
    if (header.title.size() >= kHeaderTitleSize ||
        std::memchr(header.title.data(), 0, header.title.size()) != nullptr) {
      *error = FormatC("the %s does not fit its 128-byte field", names.title);
      return false;
    }
    // The title's first four bytes are where layout 1 keeps its version: the title "\x01"
    // would read back as a layout-1 file.
    if (header.title == "\x01") {
      *error = FormatC("the %s \"\\x01\" would read as %s 1", names.title, names.layout);
      return false;
    }
    // The zero fill supplies the title's terminator and the reserved bytes.
    std::uint8_t block[kHeaderBlockSize] = {};
    std::memcpy(block, header.title.data(), header.title.size());
    const float version = kHeaderBlockVersion;
    std::memcpy(block + kBlockVersionAt, &version, 4);
    std::memcpy(block + kBlockFramesAt, &header.firstFrame, 4);
    std::memcpy(block + kBlockFramesAt + 4, &header.lastFrame, 4);
    std::memcpy(block + kBlockFramesAt + 8, &header.frameSpeed, 4);
    std::memcpy(block + kBlockFramesAt + 12, &header.ticksPerFrame, 4);
    out.WriteBytes(block, sizeof block);
  } else {
    out.Write(std::int32_t{1});
    out.Write(header.firstFrame);
    out.Write(header.lastFrame);
    out.Write(header.frameSpeed);
    out.Write(header.ticksPerFrame);
  }
  return true;
}

std::string UnknownLayoutReason(std::size_t size, const FileHeaderNames& names) {
  if (size < kBlockFramesAt) {
    return FormatC("the data ends early: %zu bytes hold no %s header", size, names.format);
  }
  return FormatC("not a %s file of %s 1 or 2.1: unknown version (at byte 0)", names.format,
                 names.layout);
}

LayoutCheck CheckFileLayout(const std::string& path, const std::vector<std::uint8_t>& bytes,
                            int wanted, const FileHeaderNames& names, Reasons* reasons) {
  const int layout = HeaderLayoutOf(bytes.data(), bytes.size());
  if (layout == wanted) return LayoutCheck::kOk;
  // Too short to hold the version field the loader reads: refused as damaged, not as another
  // layout.
  const std::size_t versionEnd = wanted == kHeaderLayout1 ? 4 : kBlockFramesAt;
  // Both conditions count: a 20-byte layout 1 file given to a 2.1 loader is below 132 bytes but
  // recognised, so it gets the version notice, not this error.
  if (layout == 0 && bytes.size() < versionEnd) {
    AddError(reasons, FormatC("%s: the data ends early: %zu bytes hold no %s header",
                              BareFileName(path).c_str(), bytes.size(), names.format));
    return LayoutCheck::kTooShort;
  }
  AddNotice(reasons, kFileVersionMessage);
  return LayoutCheck::kOtherLayout;
}

}  // namespace tervalo
