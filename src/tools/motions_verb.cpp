// tervalo motions CHAR.tce [ANIM.tae...] [--dump-dir DIR]: loads a character and its motions as
// the motion tool does and prints the motion table.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "charfile/tool_character.h"
#include "tools/character_inputs.h"
#include "tools/verb.h"
#include "tools/verb_arguments.h"

namespace tervalo::tool {
namespace {

constexpr char kUsage[] =
    "usage: tervalo motions CHARACTER.tce [ANIMATION.tae...] [--dump-dir DIR]\n"
    "\n"
    "Loads CHARACTER (TCE revision 2.1) as the motion tool does, then each ANIMATION (TAE\n"
    "version 2.1) as one motion, and prints the motion table, one line per motion with the\n"
    "fields separated by tabs:\n"
    "  index  name  startFrame  endFrame  fileFirstFrame  fileLastFrame  speed\n"
    "Each motion's dump \"<name>.txt\" is written into DIR (default: the current directory).\n"
    "\n"
    "Exit status: 0 all loaded, 1 a file was refused or a load failed (the reason is on\n"
    "stderr), 2 usage.\n";

int Usage(const std::string& problem) { return UsageError("motions", problem, kUsage); }

// Reads the arguments in one pass, checks the dump folder, loads everything through LoadToolInputs
// and only then prints, so a failed load leaves no partial table on stdout.
int RunMotions(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  std::vector<std::string> files;
  std::string dumpDir;
  bool haveDumpDir = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dump-dir") {
      // Tested before the ++i below, which relies on there being a next argument. That argument is
      // taken as it stands, so "--dump-dir --x" names a folder "--x".
      if (i + 1 >= args.size()) return Usage("--dump-dir needs a folder");
      if (haveDumpDir) return Usage("give --dump-dir once");
      dumpDir = args[++i];
      haveDumpDir = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      // Files keep the order given: the first is the character, the rest are motions. A lone "-"
      // also lands here, since the option test asks for more than one character.
      files.push_back(a);
    }
  }
  if (files.empty()) return Usage("no character file");
  struct stat folder;
  // The folder is tested before any file is loaded. stat must succeed before st_mode is read,
  // hence the order of the two tests. Without --dump-dir both are skipped and dumpDir stays empty.
  if (haveDumpDir && (::stat(dumpDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
    std::fprintf(stderr, "tervalo motions: %s: no such folder for the dumps\n", dumpDir.c_str());
    return kExitFailed;
  }

  ToolCharacter character;
  if (!LoadToolInputs("motions", files, character, dumpDir)) return kExitFailed;
  const MotionTable& table = character.motionTable;
  // A table without motions prints nothing and still ends with the success status.
  for (std::int32_t m = 0; m < table.MotionCount(); ++m) {
    const MotionRecord& r = *table.GetMotion(m);
    std::printf("%d\t%s\t%d\t%d\t%d\t%d\t%d\n", m, r.name, r.startFrame, r.endFrame,
                r.fileFirstFrame, r.fileLastFrame, r.speed);
  }
  return kExitOk;
}

const Verb reg("motions", "load a TCE 2.1 character and TAE 2.1 motions like the motion tool",
               RunMotions);

}  // namespace
}  // namespace tervalo::tool
