// The node-name cleaning both plug-ins apply to every name they write, so that the names in
// character and animation files match byte for byte.
#pragma once

namespace tervalo::exporters {

// Bytes a cleaned name can hold, terminator included.
inline constexpr int kCleanNameSize = 256;

// Copies name into one shared 256-byte buffer, a double quote becoming ' and every byte below
// 0x20 or of 0x80 and above becoming '_', and returns the buffer (overwritten by the next call;
// copy it at once). A name of 256 bytes or more is cut to 255; callers that must not cut check
// the length first. Null gives an empty name.
const char* CleanNodeName(const char* name);

}  // namespace tervalo::exporters
