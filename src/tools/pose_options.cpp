#include "tools/pose_options.h"

#include "charfile/file_io.h"
#include "tools/character_inputs.h"
#include "tools/verb_arguments.h"

namespace tervalo::tool {
namespace {

bool Refuse(std::string* problem, std::string text) {
  *problem = std::move(text);
  return true;
}

}  // namespace

bool TakePoseOption(const std::vector<std::string>& args, std::size_t* i, PoseOptions* o,
                    std::string* problem) {
  const std::string& a = args[*i];
  const bool hasValue = *i + 1 < args.size();
  problem->clear();
  if (a == "--tool") {
    o->tool = true;
  } else if (a == "--frame") {
    if (!hasValue) return Refuse(problem, "--frame needs a number");
    if (o->haveFrame) return Refuse(problem, "give --frame once");
    const std::string& value = args[++*i];
    if (!ParseFloat(value, &o->frame)) return Refuse(problem, "--frame needs a number: " + value);
    o->haveFrame = true;
  } else if (a == "--motion") {
    if (!hasValue) return Refuse(problem, "--motion needs an index");
    if (o->haveMotion) return Refuse(problem, "give --motion once");
    const std::string& value = args[++*i];
    if (!ParseInt(value, &o->motion)) return Refuse(problem, "--motion needs an index: " + value);
    o->haveMotion = true;
  } else if (a == "--dump-dir") {
    if (!hasValue) return Refuse(problem, "--dump-dir needs a folder");
    if (o->haveDumpDir) return Refuse(problem, "give --dump-dir once");
    o->dumpDir = args[++*i];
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
