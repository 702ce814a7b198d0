// Scene files (JSON) through the parser of the in-memory modelling host.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/modelhost/scene_file.h"

using namespace tervalo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietMessages();
  std::string error;
  std::unique_ptr<modelhost::MemoryScene> scene = modelhost::ParseSceneText(
      std::string_view(reinterpret_cast<const char*>(data), size), &error);
  return 0;
}
