/*
 * Rewrites a node name byte by byte, one output byte for each input byte, so a two-byte character
 * becomes two underscores and the length changes only when the name is cut.
 */
#include "exporters/common/clean_node_name.h"

namespace tervalo::exporters {
namespace {

char gCleanName[kCleanNameSize];

}  // namespace

const char* CleanNodeName(const char* name) {
  int n = 0;
  if (name != nullptr) {
    for (; name[n] != '\0' && n < kCleanNameSize - 1; ++n) {
      const unsigned char c = static_cast<unsigned char>(name[n]);
      if (c == '"') {
        gCleanName[n] = '\'';
      } else if (c < 0x20 || c >= 0x80) {
        gCleanName[n] = '_';
      } else {
        gCleanName[n] = static_cast<char>(c);
      }
    }
  }
  gCleanName[n] = '\0';
  return gCleanName;
}

}  // namespace tervalo::exporters
