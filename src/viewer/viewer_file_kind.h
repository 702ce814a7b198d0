// Which loader the viewer's Load command uses for a path.
#pragma once

#include <string>
#include <vector>

namespace tervalo {

enum class ViewerFileKind { kAse, kTce, kTae, kChs, kOther };

// By the text after the last '.' of the whole path, compared ignoring case: "ase", "tce", "tae",
// "chs"; anything else (no '.', another extension) is kOther.
ViewerFileKind ViewerFileKindOf(const std::string& path);

// The order in which files named together (command line, a drop) are loaded: every file that is
// not a TAE animation first, then the TAE files, each group in the order given, so animations
// land on the character named with them.
std::vector<std::string> OrderForLoading(const std::vector<std::string>& paths);

}  // namespace tervalo
