/*
 * Finds a plug-in's strings by a linear search of ThisPlugin's table. LoadStringA copies into the
 * caller's buffer, and GetString wraps it around one static buffer, so a caller must use or copy
 * the text before asking for another.
 */
#include "exporters/common/string_table.h"

#include <cstring>

#include "exporters/common/plugin_definition.h"
#include "exporters/common/plugin_entry.h"

namespace tervalo::exporters {
namespace {

char gStringBuffer[kStringBufferSize];

}  // namespace

int LoadStringA(modelhost::HINSTANCE module, unsigned id, char* buffer, int size) {
  if (module == nullptr || module != ModuleHandle() || buffer == nullptr || size <= 0) return 0;
  const PluginDefinition& plugin = ThisPlugin();
  for (int i = 0; i < plugin.stringCount; ++i) {
    if (plugin.strings[i].id != static_cast<int>(id)) continue;
    std::size_t n = std::strlen(plugin.strings[i].text);
    // One byte stays free for the terminator: with size 256, a 300-byte text is cut to 255 bytes.
    if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, plugin.strings[i].text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  return 0;
}

const modelhost::TCHAR* GetString(int id) {
  const modelhost::HINSTANCE module = ModuleHandle();
  if (module == nullptr || id < 0) return nullptr;
  if (LoadStringA(module, static_cast<unsigned>(id), gStringBuffer, kStringBufferSize) == 0) {
    return nullptr;
  }
  return gStringBuffer;
}

}  // namespace tervalo::exporters
