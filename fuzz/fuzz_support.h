// What every fuzz target shares: a private scratch folder for the files the loaders read and
// write, a message recorder so ReportError and ReportNotice print nothing, the fixed characters
// the TAE loaders need, and what the programs do with what they loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/ui_services.h"

namespace tervalo {
class Scene;
class ToolCharacter;
}  // namespace tervalo

namespace tervalo::fuzz {

// A folder of this process's own (in /dev/shm when it can be written, else TMPDIR or /tmp), made
// on first use and removed when the process exits normally.
const std::string& ScratchFolder();

// Writes size bytes to ScratchFolder()/name, replacing any earlier file; returns its path.
// Aborts when the file cannot be written (the run would test nothing).
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// Images whose header declares more pixels than this are passed over by the image targets: a
// few dozen bytes of run-length data may rightly ask for a 4096 x 4096 picture, and decoding it
// takes time in proportion (seconds under the sanitizers), which libFuzzer would report as a
// hang. The size limits themselves are covered by the texture tests.
inline constexpr std::int64_t kMaxFuzzedImagePixels = 512 * 512;

// The recorder installed for ReportError and ReportNotice for the life of the process, emptied
// on each call so the messages of earlier inputs do not pile up.
RecordingUiServices& QuietMessages();

// The path of a file of the repository's test data (tests/data/<relative>).
std::string TestDataPath(const std::string& relative);

// The demo character (tests/data/demo/hero.tce) written into the scratch folder in both
// revisions, once per process: the characters the TAE loaders need. Aborts when it cannot be.
struct FixedCharacterFiles {
  std::string viewer;  // revision 1
  std::string tool;    // revision 2.1
};
const FixedCharacterFiles& FixedCharacters();

// What the viewer does with a loaded scene: poses and skins it at a few frames of its range and
// runs its animation clock for a few frames. Nothing without a character.
void PlayAsViewer(Scene& scene);

// The viewer's CHS save of a loaded scene (SaveChs into the scratch folder). A file it saves must
// load back: aborts when it does not.
void SaveAsViewer(const Scene& scene);

// What the motion tool does with a loaded character: the bind pose, every loaded motion posed at
// a few frames of its range, a few play ticks and a blend between motions.
void PlayAsMotionTool(ToolCharacter& character);

}  // namespace tervalo::fuzz
