// tervalo convert IN... -o OUT.chs: loads a character as the viewer's Load command does, applies
// version-1 animations on top, and saves it as CHS with its text dump.
#include <cstdio>
#include <string>
#include <vector>

#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "tools/verb.h"

namespace tervalo::tool {
namespace {

constexpr char kUsage[] =
    "usage: tervalo convert CHARACTER [ANIMATION.tae...] -o OUT.chs\n"
    "\n"
    "Loads CHARACTER as the viewer does, by its extension (ignoring case): .tce (revision 1)\n"
    "or .chs (.ase is not supported yet). Each following .tae file (version 1) is applied on\n"
    "top, in order. The result is saved as OUT.chs with its text dump (OUT without its last\n"
    "four characters, plus .txt).\n"
    "\n"
    "  -o OUT   the CHS file to write\n"
    "\n"
    "Exit status: 0 saved, 1 a file was refused or could not be loaded or saved (the reason\n"
    "is on stderr), 2 usage.\n";

// The extension after the last '.' of the file name, lower case, without the dot.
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

// ASE scenes come in through the ASE reader once it exists; until then they are refused here
// and only here.
HRESULT LoadAseCharacter(Scene& scene, const std::string& path) {
  (void)scene;
  std::fprintf(stderr, "tervalo convert: %s: ASE input is not supported yet\n", path.c_str());
  return E_FAIL;
}

int Usage(const char* problem) {
  std::fprintf(stderr, "tervalo convert: %s\n\n%s", problem, kUsage);
  return kExitUsage;
}

int RunConvert(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  std::vector<std::string> inputs;
  std::string output;
  bool haveOutput = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) return Usage("-o needs a file name");
      if (haveOutput) return Usage("give -o once");
      output = args[++i];
      haveOutput = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) return Usage("no input file");
  if (!haveOutput || output.empty()) return Usage("no output file (-o OUT.chs)");
  const std::string kind = ExtensionOf(inputs[0]);
  if (kind != "tce" && kind != "chs" && kind != "ase") {
    return Usage(("the first input must be a .tce, .chs or .ase character: " + inputs[0]).c_str());
  }
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    if (ExtensionOf(inputs[i]) != "tae") {
      return Usage(("inputs after the character must be .tae animations: " + inputs[i]).c_str());
    }
  }

  // The viewer clears its scene before a character load; a fresh scene is that state.
  Scene scene;
  HRESULT hr = E_FAIL;
  if (kind == "tce") {
    hr = LoadTce(scene, inputs[0]);
  } else if (kind == "chs") {
    hr = LoadChs(scene, inputs[0]);
  } else {
    hr = LoadAseCharacter(scene, inputs[0]);
  }
  // A file of another version is refused with a notice but reported as S_OK, with no character.
  if (FAILED(hr) || !scene.header) {
    std::fprintf(stderr, "tervalo convert: %s: the character was not loaded\n", inputs[0].c_str());
    return kExitFailed;
  }
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    if (FAILED(LoadTae(scene, inputs[i]))) {
      std::fprintf(stderr, "tervalo convert: %s: the animation was not applied\n",
                   inputs[i].c_str());
      return kExitFailed;
    }
  }
  if (FAILED(SaveChs(scene, output))) {
    std::fprintf(stderr, "tervalo convert: %s: not saved\n", output.c_str());
    return kExitFailed;
  }
  std::printf("%s: %d objects, dump %s\n", output.c_str(), scene.ObjectCount(),
              DumpPath(output, ".txt").c_str());
  return kExitOk;
}

const Verb reg("convert", "load a character (and TAE 1 animations) like the viewer, save CHS",
               RunConvert);

}  // namespace
}  // namespace tervalo::tool
