// tervalo samples -o DIR [--plugins DIR]: makes the sample character and its motions through
// the export plug-ins, with the files the viewer reads.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "tools/samples/sample_set.h"
#include "tools/verb.h"

namespace tervalo::tool {
namespace {

// Goes to stdout when help is asked for and to stderr after a usage problem. The file list repeats
// what MakeSampleSet writes and has to change with it.
constexpr char kUsage[] =
    "usage: tervalo samples -o DIR [--plugins DIR]\n"
    "\n"
    "Makes the sample set in DIR (created when missing), the same bytes on every run:\n"
    "  hero.tga, hero.bmp      the hero's texture, drawn by the generator\n"
    "  hero.scene.json         the hero's scene: 22 Biped bones, a skinned body, a sword\n"
    "  walk, run, idle .scene.json   the same scene with a looping motion each\n"
    "  hero.tce, hero(TCE).txt the character, exported through meshwright.dle\n"
    "  walk.tae, run.tae, idle.tae and their (TAE).txt dumps, through gaitwright.dle\n"
    "  hero.ase                the walk scene as ASE text, for the viewer\n"
    "  hero_r1.tce, walk_r1.tae  revision-1 copies, for the viewer\n"
    "  hero.chs, hero.txt      the viewer's own file of the hero with its walk\n"
    "\n"
    "Each motion's loop starts at frame 4 and ends 4 frames before its last frame, the frames\n"
    "the motion tool trims, so the tool plays it without a seam.\n"
    "\n"
    "  -o DIR          the folder to write\n"
    "  --plugins DIR   where meshwright.dle and gaitwright.dle are (default: beside tervalo)\n"
    "\n"
    "Exit status: 0 made, 1 a plug-in could not be loaded or a step failed (the reason is on\n"
    "stderr), 2 usage.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "tervalo samples: %s\n\n%s", problem.c_str(), kUsage);
  return kExitUsage;
}

// The folder of the running program, where the build puts the plug-ins too.
std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink does not end the text with a zero, so one byte is held back for the terminator set
  // below.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // When the link cannot be read, the current folder is used instead.
  if (n <= 0) return ".";
  path[n] = '\0';
  return FolderOf(path);
}

// Parses the arguments, fills in the default plug-in folder and makes the set. The paths go to
// stdout only when the whole set succeeded; after a failure just the reason is printed, though
// files already made stay.
int RunSamples(const std::vector<std::string>& args) {
  // Checked before parsing, so help wins even beside wrong arguments.
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  std::string folder;
  std::string plugins;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    // An option counts only with a value after it and while its folder is still unset. Thus "-o a
    // -o b" ends in the usage error for the second "-o", as does a final "-o" with nothing behind
    // it.
    if ((a == "-o" || a == "--output") && hasValue && folder.empty()) {
      folder = args[++i];
    } else if (a == "--plugins" && hasValue && plugins.empty()) {
      plugins = args[++i];
    } else {
      return Usage("unexpected argument '" + a + "'");
    }
  }
  if (folder.empty()) return Usage("-o DIR is required");
  if (plugins.empty()) plugins = ProgramFolder();

  std::vector<std::string> written;
  std::string error;
  if (!samples::MakeSampleSet(folder, plugins, &written, &error)) {
    std::fprintf(stderr, "tervalo samples: %s\n", error.c_str());
    return kExitFailed;
  }
  for (const std::string& path : written) std::printf("%s\n", path.c_str());
  return kExitOk;
}

// Constructed before main runs, which is what puts the verb in the registry. The registry is a
// static inside a function, so it exists by then whatever the order of initialisation between
// files.
const Verb reg("samples", "make the sample character and motions through the plug-ins", RunSamples);

}  // namespace
}  // namespace tervalo::tool
