// The file-name part of a bitmap path, as the character file stores texture names.
#pragma once

#include <string>
#include <string_view>

namespace tervalo::exporters {

// From after the last '\\' or '/' (the start when there is none) up to 4 characters past the
// first '.' after that (the dot and a three-letter extension), or to the end when there is no
// dot; cut at the end of path. D:\maps\hero_body.bmp gives hero_body.bmp, skin.old.tga gives
// skin.old.
std::string BitmapFileName(std::string_view path);

}  // namespace tervalo::exporters
