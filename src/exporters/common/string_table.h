// The plug-in's string table, looked up by number into one shared 256-byte buffer.
#pragma once

#include "platform/modelhost/host_types.h"

namespace tervalo::exporters {

inline constexpr int kStringBufferSize = 256;

// Copies string id of module's table (this plug-in's own, when module is its handle) into
// buffer, cut to size - 1 bytes and terminated; returns its length, or 0 (buffer untouched)
// when the module is not this plug-in or its table has no such string.
int LoadStringA(modelhost::HINSTANCE module, unsigned id, char* buffer, int size);

// String id in the shared buffer, or null when the module handle is not set yet or the table
// lacks it. Every call overwrites the text of the previous one.
const modelhost::TCHAR* GetString(int id);

}  // namespace tervalo::exporters
