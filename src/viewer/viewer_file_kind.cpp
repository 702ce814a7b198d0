/*
 * Chooses a file's kind by its extension, and uses that same test to move animations behind the
 * other files.
 */
#include "viewer/viewer_file_kind.h"

#include <cctype>

namespace tervalo {
namespace {

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    // The casts matter where char is signed: a byte above 127 would be negative, which tolower
    // does not accept.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  // Both must end together: "as" and "asex" each fail against "ase".
  return i == a.size() && b[i] == '\0';
}

}  // namespace

ViewerFileKind ViewerFileKindOf(const std::string& path) {
  // Folders are searched too: "a.b/model" yields "b/model", which matches nothing and gives
  // kOther.
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return ViewerFileKind::kOther;
  const std::string extension = path.substr(dot + 1);
  if (EqualsIgnoringCase(extension, "ase")) return ViewerFileKind::kAse;
  if (EqualsIgnoringCase(extension, "tce")) return ViewerFileKind::kTce;
  if (EqualsIgnoringCase(extension, "tae")) return ViewerFileKind::kTae;
  if (EqualsIgnoringCase(extension, "chs")) return ViewerFileKind::kChs;
  return ViewerFileKind::kOther;
}

std::vector<std::string> OrderForLoading(const std::vector<std::string>& paths) {
  std::vector<std::string> ordered;
  for (const std::string& p : paths) {
    if (ViewerFileKindOf(p) != ViewerFileKind::kTae) ordered.push_back(p);
  }
  // A second pass keeps each group's order: b.tae, a.ase, c.tae becomes a.ase, b.tae, c.tae.
  for (const std::string& p : paths) {
    if (ViewerFileKindOf(p) == ViewerFileKind::kTae) ordered.push_back(p);
  }
  return ordered;
}

}  // namespace tervalo
