/*
 * Chooses a decoding from the first bytes of a file and yields one view of byte text. Text without
 * a UTF-16 mark is passed through uncopied, so the view points into raw; converted text lives in
 * storage. Whichever buffer backs the view must outlive it and stay unchanged.
 */
#include "ase/ase_text_encoding.h"

#include <cstdint>

#include "charfile/file_io.h"

namespace tervalo {
namespace {

// The lead byte tells the length and each later byte carries six bits: 0x20AC becomes E2 82 AC.
// Surrogates must be refused by the caller, since nothing here rejects them.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool DecodeAseText(std::string_view raw, std::string* storage, std::string_view* text,
                   std::string* reason) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(raw[i]); };
  if (raw.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    *text = raw.substr(3);
    return true;
  }
  const bool little = raw.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
  const bool big = raw.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;
  if (!little && !big) {
    *text = raw;
    return true;
  }
  if (raw.size() % 2 != 0) {
    *reason = "the file begins with a UTF-16 byte-order mark but has an odd number of bytes";
    return false;
  }
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    return little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
  };
  storage->clear();
  storage->reserve(raw.size() / 2);
  for (std::size_t i = 2; i < raw.size(); i += 2) {
    std::uint32_t c = unit(i);
    // A high surrogate is joined with the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < raw.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A joined pair now lies above this range, so only a surrogate left alone is caught.
    if (c >= 0xD800 && c < 0xE000) {
      *reason = FormatC("the UTF-16 file has an unpaired surrogate at byte %zu", i);
      return false;
    }
    AppendUtf8(*storage, c);
  }
  *text = *storage;
  return true;
}

}  // namespace tervalo
