// ASE scene text through the viewer's loader (without its "ani.txt" dump), then played and saved
// as CHS as the viewer would.
#include <cstdint>
#include <string>
#include <string_view>

#include "ase/ase_loader.h"
#include "charfile/scene.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace tervalo::fuzz {

int FuzzAse(const std::uint8_t* data, std::size_t size) {
  QuietMessages();
  Scene scene;
  AseLoadOptions options;
  options.writeDump = false;
  std::string reason;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Some refusals keep part of the file (a file cut inside "*SCENE"); the viewer goes on with
  // whatever the scene holds, so it is played either way.
  LoadAseFromMemory(scene, bytes, ScratchFolder() + "/input.ase", options, &reason);
  PlayAsViewer(scene);
  SaveAsViewer(scene);
  return 0;
}

}  // namespace tervalo::fuzz
