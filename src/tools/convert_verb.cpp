// tervalo convert IN... -o OUT.chs: loads a character as the viewer's Load command does, applies
// version-1 animations on top, and saves it as CHS with its text dump.
// tervalo convert IN --to tce1|tae1 -o OUT: rewrites a plug-in's revision-2.1 file as the
// revision-1 file the viewer reads.
#include <cstdio>
#include <string>
#include <vector>

#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "tools/character_inputs.h"
#include "tools/samples/revision_one.h"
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
    "usage: tervalo convert IN.tce --to tce1 -o OUT.tce\n"
    "       tervalo convert IN.tae --to tae1 -o OUT.tae\n"
    "\n"
    "Rewrites a revision-2.1 file of the export plug-ins as the revision-1 file the viewer\n"
    "reads. A character keeps its objects, matrices, meshes, textures and weights, each with a\n"
    "white material. An animation keeps its bones; its rotation keys become quaternions\n"
    "relative to the parent, chained as the motion tool chains them, with a key at frame 0\n"
    "from the bone's frame-0 matrix before a track that starts later; so the viewer poses the\n"
    "revision-1 files as the motion tool poses the originals.\n"
    "\n"
    "  --to KIND   tce1 or tae1\n"
    "  -o OUT      the file to write\n"
    "\n"
    "Exit status: 0 saved, 1 a file was refused or could not be loaded or saved (the reason\n"
    "is on stderr), 2 usage.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "tervalo convert: %s\n\n%s", problem, kUsage);
  return kExitUsage;
}

// The revision-2.1 file at input, rewritten at output as revision 1 (kind "tce1" or "tae1").
int ConvertToRevision1(const std::string& kind, const std::string& input,
                       const std::string& output) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(input, &bytes, &error)) {
    std::fprintf(stderr, "tervalo convert: %s: %s\n", input.c_str(), error.c_str());
    return kExitFailed;
  }
  bool written = false;
  if (kind == "tce1") {
    TceDocument doc;
    TceDocument converted;
    written = SUCCEEDED(ParseTce(bytes.data(), bytes.size(), &doc, &error)) &&
              samples::ConvertTceToRevision1(doc, &converted, &error);
    if (written && !WriteTce(output, converted, &error)) {
      std::fprintf(stderr, "tervalo convert: %s: %s\n", output.c_str(), error.c_str());
      return kExitFailed;
    }
  } else {
    TaeDocument doc;
    TaeDocument converted;
    written = SUCCEEDED(ParseTae(bytes.data(), bytes.size(), &doc, &error)) &&
              samples::ConvertTaeToVersion1(doc, &converted, &error);
    if (written && !WriteTae(output, converted, &error)) {
      std::fprintf(stderr, "tervalo convert: %s: %s\n", output.c_str(), error.c_str());
      return kExitFailed;
    }
  }
  if (!written) {
    std::fprintf(stderr, "tervalo convert: %s: %s\n", input.c_str(), error.c_str());
    return kExitFailed;
  }
  std::printf("%s: revision 1\n", output.c_str());
  return kExitOk;
}

int RunConvert(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  std::vector<std::string> inputs;
  std::string output;
  bool haveOutput = false;
  std::string to;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) return Usage("-o needs a file name");
      if (haveOutput) return Usage("give -o once");
      output = args[++i];
      haveOutput = true;
    } else if (a == "--to") {
      if (i + 1 >= args.size()) return Usage("--to needs tce1 or tae1");
      if (!to.empty()) return Usage("give --to once");
      to = args[++i];
      if (to != "tce1" && to != "tae1") {
        return Usage(("--to takes tce1 or tae1, not " + to).c_str());
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      inputs.push_back(a);
    }
  }
  if (!to.empty()) {
    const std::string extension = to.substr(0, 3);
    if (inputs.size() != 1) {
      return Usage(("--to " + to + " converts one ." + extension + " file").c_str());
    }
    if (ExtensionOf(inputs[0]) != extension) {
      return Usage(("--to " + to + " needs a ." + extension + " file: " + inputs[0]).c_str());
    }
    if (!haveOutput || output.empty()) {
      return Usage(("no output file (-o OUT." + extension + ")").c_str());
    }
    return ConvertToRevision1(to, inputs[0], output);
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

const Verb reg("convert",
               "load a character like the viewer and save CHS, or rewrite a 2.1 file as revision 1",
               RunConvert);

}  // namespace
}  // namespace tervalo::tool
