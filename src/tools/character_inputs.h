// Loading a verb's input files the way the programs' load commands do, shared by the verbs.
#pragma once

#include <string>
#include <vector>

#include "charfile/scene.h"
#include "charfile/tool_character.h"

namespace tervalo::tool {

// The extension after the last '.' of the file name, lower case, without the dot ("" if none).
std::string ExtensionOf(const std::string& path);

// Checks the viewer's inputs: a .tce, .chs or .ase character first, then .tae animations.
// Returns "" when they fit, else the usage problem to print.
std::string CheckViewerInputs(const std::vector<std::string>& inputs);

// Loads as the viewer's Load command does into scene (which must be empty): the character by its
// extension, then each version-1 TAE on top in order. writeAseDump: whether an ASE load writes
// its "ani.txt" beside the file, as the viewer does. False, with "tervalo VERB: FILE: reason" on
// stderr, when a file is refused (a version notice counts as a refusal here).
bool LoadViewerInputs(const char* verb, const std::vector<std::string>& inputs, Scene& scene,
                      bool writeAseDump);

// Loads as the motion tool does: a revision-2.1 TCE, then each TAE 2.1 as a motion whose dump goes
// into dumpFolder ("" = the current directory). False, with the reason on stderr, on a refusal.
bool LoadToolInputs(const char* verb, const std::vector<std::string>& inputs,
                    ToolCharacter& character, const std::string& dumpFolder);

}  // namespace tervalo::tool
