// Turns the bytes of an ASE file into the byte text the reader scans. Files are 8-bit text;
// some exporters write UTF-16 with a byte-order mark instead, which is converted to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tervalo {

// *text becomes the text to read: raw itself (less a UTF-8 byte-order mark), or, for raw that
// begins with a UTF-16 byte-order mark (FF FE or FE FF), its UTF-8 conversion held in *storage.
// False, with *reason, for UTF-16 of odd length or with an unpaired surrogate.
bool DecodeAseText(std::string_view raw, std::string* storage, std::string_view* text,
                   std::string* reason);

}  // namespace tervalo
