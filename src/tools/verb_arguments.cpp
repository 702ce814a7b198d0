/*
 * Parses whole-text numbers for the verbs and prints their usage errors.
 */
#include "tools/verb_arguments.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/verb.h"

namespace tervalo::tool {

bool ParseFloat(std::string_view text, float* out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  // Text left over fails the test on ptr, and "inf" or "nan" fails isfinite. *out may change even
  // on false: "12x" leaves 12 there.
  return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(*out);
}

bool ParseInt(std::string_view text, std::int32_t* out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return !text.empty() && ec == std::errc() && ptr == end;
}

int UsageError(const char* verb, const std::string& problem, const char* usage) {
  std::fprintf(stderr, "tervalo %s: %s\n\n%s", verb, problem.c_str(), usage);
  return kExitUsage;
}

}  // namespace tervalo::tool
