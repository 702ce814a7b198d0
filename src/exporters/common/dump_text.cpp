/*
 * Formats the opening lines of a dump record: its own name, its parent's and its matrix.
 */
#include "exporters/common/dump_text.h"

#include <cstring>

#include "charfile/file_io.h"

namespace tervalo::exporters {

void AppendDumpRecordHead(std::string& text, std::int32_t id, const char* name,
                          std::int32_t parentId, const char* parentName, const Matrix4& matrix) {
  AppendFormatC(text, "\t오브젝트 ID : %d (%s, size:%d)\n", id, name,
                static_cast<int>(std::strlen(name)));
  // A parent id of -1 also stands for a parent that was not exported; its name is then left out of
  // the dump, although NameRecord did fill parentName.
  if (parentId == -1) {
    AppendFormatC(text, "\n");
  } else {
    AppendFormatC(text, "\tParent 오브젝트 ID : %d (%s, size:%d)\n\n", parentId, parentName,
                  static_cast<int>(std::strlen(parentName)));
  }
  AppendFormatC(text, "\tMatrix Data\n");
  // One line for each matrix row, so the translation is the last line.
  for (int row = 0; row < 4; ++row) {
    AppendFormatC(text, "\t\t%4.4f  \t%4.4f  \t%4.4f  \t%4.4f \n",
                  static_cast<double>(matrix.At(row, 0)), static_cast<double>(matrix.At(row, 1)),
                  static_cast<double>(matrix.At(row, 2)), static_cast<double>(matrix.At(row, 3)));
  }
}

}  // namespace tervalo::exporters
