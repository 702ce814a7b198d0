/*
 * Looks a target up by its short name in a constant table, comparing exactly and case-sensitively,
 * and gives null when no entry matches.
 */
#include "fuzz_targets.h"

namespace tervalo::fuzz {

FuzzFunction FindFuzzTarget(std::string_view name) {
  struct Entry {
    std::string_view name;
    FuzzFunction run;
  };
  static constexpr Entry kTargets[] = {
      {"tce", FuzzTce}, {"tae", FuzzTae}, {"chs", FuzzChs},     {"ase", FuzzAse},
      {"tga", FuzzTga}, {"bmp", FuzzBmp}, {"scene", FuzzScene}, {"export", FuzzExport},
  };
  for (const Entry& e : kTargets) {
    if (e.name == name) return e.run;
  }
  return nullptr;
}

}  // namespace tervalo::fuzz
