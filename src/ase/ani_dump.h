// The text dump "ani.txt" written after every ASE load: the object count, then each object's
// position and rotation keys as the building completed them. UTF-8, LF line ends, numbers in the
// "C" locale.
#pragma once

#include <string>
#include <vector>

#include "charfile/scene.h"

namespace tervalo {

// The dump's path: the ASE path without its last four characters, then "ani.txt".
std::string AniDumpPath(const std::string& asePath);

// Appends value as printf's "%4.4f" writes it in the "C" locale, byte for byte.
void AppendFixed4(std::string& out, float value);

std::string FormatAniDump(const std::vector<CharacterObject>& objects);

// Writes FormatAniDump(objects) to AniDumpPath(asePath) through a temporary file; false (an
// older dump kept) when it cannot be written.
bool WriteAniDump(const std::string& asePath, const std::vector<CharacterObject>& objects);

}  // namespace tervalo
