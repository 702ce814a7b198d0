// The tervalo command-line tool: dispatches to the registered verbs.
#include <csignal>
#include <clocale>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/verb.h"

namespace tervalo::tool {
namespace {

struct Entry {
  const char* summary;
  VerbMain main;
};

std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> verbs;
  return verbs;
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: tervalo VERB [ARGS...]   (tervalo VERB --help for a verb's options)\n\nverbs:\n");
  for (const auto& [name, entry] : Registry()) {
    std::fprintf(out, "  %-10s %s\n", name.c_str(), entry.summary);
  }
}

}  // namespace

Verb::Verb(const char* name, const char* summary, VerbMain main) {
  Registry()[name] = {summary, main};
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

}  // namespace tervalo::tool

int main(int argc, char** argv) {
  using namespace tervalo::tool;
  // Numbers in files, dumps and JSON never follow the user's locale.
  std::setlocale(LC_ALL, "C");
  // Beyond a file-size limit a write then fails with its reason instead of killing the tool.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string verb = argv[1];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  const auto it = Registry().find(verb);
  if (it == Registry().end()) {
    std::fprintf(stderr, "tervalo: unknown verb '%s'\n\n", verb.c_str());
    PrintUsage(stderr);
    return kExitUsage;
  }
  return it->second.main(std::vector<std::string>(argv + 2, argv + argc));
}
