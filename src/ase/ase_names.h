// The two name rules of ASE lines: node and bone names, and bitmap file names.
#pragma once

#include <string>
#include <string_view>

namespace tervalo {

// The source without any double quote and without the blanks that come before the first byte
// copied; blanks inside or after the name stay, and tabs are ordinary bytes. The result ends at
// a zero byte of the source, as the name fields that hold it do.
std::string CleanAseName(std::string_view source);

// The source from after its last backslash (or, without one, from its start less one leading
// blank), without double quotes: a quoted full path gives the bare file name. Only the backslash
// separates folders here; the loader reduces forward-slash paths afterwards.
std::string AseFileName(std::string_view source);

}  // namespace tervalo
