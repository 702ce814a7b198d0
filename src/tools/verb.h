// The tervalo tool's verbs. Each <verb>_verb.cpp registers itself with a static Verb object.
// Exit status: 0 success, 1 a refused file or failed load (reason on stderr), 2 a usage error.
#pragma once

#include <string>
#include <vector>

namespace tervalo::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using VerbMain = int (*)(const std::vector<std::string>& args);

struct Verb {
  // Registers a verb: name, one line for the verb list, its main (args exclude the verb name).
  Verb(const char* name, const char* summary, VerbMain main);
};

// True when args hold --help or -h.
bool WantsHelp(const std::vector<std::string>& args);

}  // namespace tervalo::tool
