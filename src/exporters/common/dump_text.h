// The lines both export dumps describe a record with.
#pragma once

#include <cstdint>
#include <string>

#include "math/matrix4.h"

namespace tervalo::exporters {

// Appends a record's id and name with its byte size, its parent's the same way (an empty line
// for a root, parentId -1), then "\tMatrix Data" and the matrix's four rows to four decimals.
void AppendDumpRecordHead(std::string& text, std::int32_t id, const char* name,
                          std::int32_t parentId, const char* parentName, const Matrix4& matrix);

}  // namespace tervalo::exporters
