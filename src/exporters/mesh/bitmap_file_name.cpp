/*
 * Cuts a bitmap path down to its file name by text search alone, without touching the file system.
 */
#include "exporters/mesh/bitmap_file_name.h"

namespace tervalo::exporters {

std::string BitmapFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.find('.', start);
  std::size_t end = dot == std::string_view::npos ? path.size() : dot + 4;
  // A short extension overshoots: for a.b, dot + 4 is 5 but the size is 3.
  if (end > path.size()) end = path.size();
  return std::string(path.substr(start, end - start));
}

}  // namespace tervalo::exporters
