/*
 * Takes the options two verbs share out of an argument list, then judges them as a whole. The
 * caller runs TakePoseOption on each argument and handles itself those it returns false for; after
 * a true return it still has to look at *problem. CheckPoseOptions comes after the loop, because
 * --tool may stand behind the options that depend on it.
 */
#include "tools/pose_options.h"

#include "charfile/file_io.h"
#include "tools/character_inputs.h"
#include "tools/verb_arguments.h"

namespace tervalo::tool {

bool TakePoseOption(const std::vector<std::string>& args, std::size_t* i, PoseOptions* o,
                    std::string* problem) {
  const std::string& a = args[*i];
  problem->clear();
  // The option's value (moving *i on to it), or null with *problem set when there is none or the
  // option was given before.
  const auto value = [&](bool given, const char* needs) -> const std::string* {
    if (*i + 1 >= args.size()) {
      *problem = a + " needs " + needs;
      return nullptr;
    }
    if (given) {
      *problem = "give " + a + " once";
      return nullptr;
    }
    // Steps the caller's index onto the value, so that the ++i of its loop goes on to the argument
    // after it.
    return &args[++*i];
  };
  if (a == "--tool") {
    o->tool = true;
  } else if (a == "--frame") {
    const std::string* frame = value(o->haveFrame, "a number");
    // True although nothing was taken: the option was recognised, and *problem already says what
    // is wrong with it.
    if (frame == nullptr) return true;
    if (!ParseFloat(*frame, &o->frame)) *problem = "--frame needs a number: " + *frame;
    o->haveFrame = true;
  } else if (a == "--motion") {
    const std::string* motion = value(o->haveMotion, "an index");
    if (motion == nullptr) return true;
    if (!ParseInt(*motion, &o->motion)) *problem = "--motion needs an index: " + *motion;
    o->haveMotion = true;
  } else if (a == "--dump-dir") {
    const std::string* folder = value(o->haveDumpDir, "a folder");
    if (folder == nullptr) return true;
    o->dumpDir = *folder;
    o->haveDumpDir = true;
  } else {
    return false;
  }
  return true;
}

std::string CheckPoseOptions(const PoseOptions& o) {
  if (!o.tool && o.haveMotion) return "--motion is for tool mode (--tool)";
  if (!o.tool && o.haveDumpDir) return "--dump-dir is for tool mode (--tool)";
  if (!o.tool) return CheckViewerInputs(o.inputs);
  return "";
}

std::string NoSuchMotion(std::int32_t motion, std::int32_t loaded) {
  return FormatC("--motion %d names no loaded motion (%d loaded)", motion, loaded);
}

}  // namespace tervalo::tool
