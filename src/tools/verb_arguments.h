// Reading a verb's arguments: numbers without locale, and the usage error every verb prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo::tool {

// True when the whole text is a finite number (std::from_chars, no locale); *out then holds it.
bool ParseFloat(std::string_view text, float* out);
// True when the whole text is a whole number in the int32 range; *out then holds it.
bool ParseInt(std::string_view text, std::int32_t* out);

// Prints "tervalo VERB: problem", an empty line and the verb's usage text to stderr; returns
// kExitUsage.
int UsageError(const char* verb, const std::string& problem, const char* usage);

}  // namespace tervalo::tool
