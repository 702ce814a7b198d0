// The options tervalo pose and tervalo render share: whose rules pose the character (--tool: the
// motion tool's, else the viewer's), the motion and frame to pose (--motion M, --frame F), where
// the tool writes its motion dumps (--dump-dir DIR), and the input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tervalo::tool {

struct PoseOptions {
  bool tool = false;
  bool haveFrame = false;
  float frame = 0.0f;
  bool haveMotion = false;
  std::int32_t motion = 0;
  bool haveDumpDir = false;
  std::string dumpDir;  // "" = the current directory
  std::vector<std::string> inputs;
};

// Takes args[*i] into *o when it is one of these options, moving *i on to its value. False when
// it is not; otherwise true, with *problem the usage error to print ("" when there is none; after
// one, *o is only partly filled).
bool TakePoseOption(const std::vector<std::string>& args, std::size_t* i, PoseOptions* o,
                    std::string* problem);

// The checks of these options once every argument is taken: options for tool mode only given
// without --tool, and the viewer's inputs. "" when they fit, else the usage problem.
std::string CheckPoseOptions(const PoseOptions& o);

// The usage problem of a --motion index that names none of the loaded motions.
std::string NoSuchMotion(std::int32_t motion, std::int32_t loaded);

}  // namespace tervalo::tool
