// tervalo convert IN... -o OUT.chs: loads a character as the viewer's Load command does, applies
// version-1 animations on top, and saves it as CHS with its text dump.
#include <cstdio>
#include <string>
#include <vector>

#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "tools/character_inputs.h"
#include "tools/verb.h"

namespace tervalo::tool {
namespace {

constexpr char kUsage[] =
    "usage: tervalo convert CHARACTER [ANIMATION.tae...] -o OUT.chs\n"
    "\n"
    "Loads CHARACTER as the viewer does, by its extension (ignoring case): .tce (revision 1)\n"
    "or .chs, or an .ase scene (which also writes its \"ani.txt\" dump beside it). Each\n"
    "following .tae file (version 1) is applied on top, in order. The result is saved as OUT.chs with its text dump (OUT without its last\n"
    "four characters, plus .txt).\n"
    "\n"
    "  -o OUT   the CHS file to write\n"
    "\n"
    "Exit status: 0 saved, 1 a file was refused or could not be loaded or saved (the reason\n"
    "is on stderr), 2 usage.\n";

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
  if (!haveOutput || output.empty()) {
    if (inputs.empty()) return Usage("no input file");
    return Usage("no output file (-o OUT.chs)");
  }
  const std::string problem = CheckViewerInputs(inputs);
  if (!problem.empty()) return Usage(problem.c_str());

  // The viewer clears its scene before a character load; a fresh scene is that state. The
  // viewer's ASE load writes its "ani.txt" dump, and so does this one.
  Scene scene;
  if (!LoadViewerInputs("convert", inputs, scene, /*writeAseDump=*/true)) return kExitFailed;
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
