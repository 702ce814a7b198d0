// One line of a program's Problems panel: what a load had to say, and the file it came from.
#pragma once

#include <string>

namespace tervalo {

struct LoadProblem {
  std::string file;  // the loaded file's path, in the file system's encoding
  std::string text;  // UTF-8, one line
  friend bool operator==(const LoadProblem&, const LoadProblem&) = default;
};

}  // namespace tervalo
