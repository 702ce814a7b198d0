#include "tools/character_inputs.h"

#include <cstdio>

#include "ase/ase_loader.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "platform/ui/report.h"

namespace tervalo::tool {
namespace {

bool Refused(const char* verb, const std::string& path, const char* what) {
  std::fprintf(stderr, "tervalo %s: %s: %s\n", verb, path.c_str(), what);
  return false;
}

// The loaders fail quietly on a file they cannot open; the command line names the cause.
bool AllReadable(const char* verb, const std::vector<std::string>& inputs, const char* character,
                 const char* others) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (const std::string why = UnreadableReason(inputs[i]); !why.empty()) {
      return Refused(verb, inputs[i],
                     (std::string(i == 0 ? character : others) + " (" + why + ")").c_str());
    }
  }
  return true;
}

}  // namespace

std::string ExtensionOf(const std::string& path) {
  const std::string name = BareFileName(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

std::string CheckViewerInputs(const std::vector<std::string>& inputs) {
  if (inputs.empty()) return "no input file";
  const std::string kind = ExtensionOf(inputs[0]);
  if (kind != "tce" && kind != "chs" && kind != "ase") {
    return "the first input must be a .tce, .chs or .ase character: " + inputs[0];
  }
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    if (ExtensionOf(inputs[i]) != "tae") {
      return "inputs after the character must be .tae animations: " + inputs[i];
    }
  }
  return "";
}

bool LoadViewerInputs(const char* verb, const std::vector<std::string>& inputs, Scene& scene,
                      bool writeAseDump) {
  if (!AllReadable(verb, inputs, "the character was not loaded", "the animation was not applied")) {
    return false;
  }
  const std::string& character = inputs[0];
  const std::string kind = ExtensionOf(character);
  // The scene holds a character exactly when the file was accepted: a file of another version
  // is refused with a notice but reported as S_OK, and an ASE file whose dump could not be
  // written is loaded though E_FAIL says the dump is missing (its notice says so).
  Reasons reasons;
  if (kind == "tce") {
    LoadTce(scene, character, &reasons);
  } else if (kind == "chs") {
    LoadChs(scene, character, &reasons);
  } else {
    AseLoadOptions options;
    options.writeDump = writeAseDump;
    LoadAse(scene, character, options, nullptr, &reasons);
  }
  ShowReasons(reasons);
  if (!scene.header) return Refused(verb, character, "the character was not loaded");
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    Reasons animation;
    const HRESULT hr = LoadTae(scene, inputs[i], &animation);
    ShowReasons(animation);
    if (FAILED(hr)) return Refused(verb, inputs[i], "the animation was not applied");
  }
  return true;
}

bool LoadToolInputs(const char* verb, const std::vector<std::string>& inputs,
                    ToolCharacter& character, const std::string& dumpFolder) {
  if (!AllReadable(verb, inputs, "the character was not loaded", "the motion was not loaded")) {
    return false;
  }
  Reasons reasons;
  const HRESULT hr = LoadTce(character, inputs[0], &reasons);
  ShowReasons(reasons);
  if (FAILED(hr)) return Refused(verb, inputs[0], "the character was not loaded");
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    const int before = character.motionTable.MotionCount();
    Reasons motion;
    const HRESULT loaded = LoadTae(character, inputs[i], dumpFolder, &motion);
    ShowReasons(motion);
    // A motion whose dump could not be written is loaded (the loader's notice says so).
    if (FAILED(loaded) && character.motionTable.MotionCount() == before) {
      return Refused(verb, inputs[i], "the motion was not loaded");
    }
  }
  return true;
}

}  // namespace tervalo::tool
