// Scene files (JSON) through the parser of the in-memory modelling host.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "platform/modelhost/scene_file.h"

namespace tervalo::fuzz {

int FuzzScene(const std::uint8_t* data, std::size_t size) {
  QuietMessages();
  std::string error;
  std::unique_ptr<modelhost::MemoryScene> scene = modelhost::ParseSceneText(
      std::string_view(reinterpret_cast<const char*>(data), size), &error);
  return 0;
}

}  // namespace tervalo::fuzz
