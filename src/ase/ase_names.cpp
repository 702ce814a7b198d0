/*
 * Reduces raw name text from ASE lines to plain names, copying byte by byte up to the first zero
 * byte.
 */
#include "ase/ase_names.h"

namespace tervalo {

std::string CleanAseName(std::string_view source) {
  std::string name;
  name.reserve(source.size());
  for (const char c : source) {
    if (c == '\0') break;
    if (c == '"') continue;
    // Tests the output, not the position, so blanks just inside an opening quote go too: "  Bip01
    // Head" in quotes gives Bip01 Head.
    if (c == ' ' && name.empty()) continue;
    name.push_back(c);
  }
  return name;
}

std::string AseFileName(std::string_view source) {
  source = source.substr(0, source.find('\0'));
  const std::size_t backslash = source.rfind('\\');
  std::size_t start = 0;
  if (backslash != std::string_view::npos) {
    start = backslash + 1;
  } else if (!source.empty() && source[0] == ' ') {
    start = 1;
  }
  std::string name;
  name.reserve(source.size() - start);
  for (std::size_t i = start; i < source.size(); ++i) {
    if (source[i] != '"') name.push_back(source[i]);
  }
  return name;
}

}  // namespace tervalo
