#include "ase/ase_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tervalo {
namespace {

struct NameCase {
  std::string source;
  std::string expected;
};

TEST(CleanAseName, DropsQuotesAndLeadingBlanksOnly) {
  const NameCase cases[] = {
      {" \"Bip01 L Thigh\"", "Bip01 L Thigh"},
      {"   Body", "Body"},
      {" Body  ", "Body  "},       // trailing blanks stay
      {"\t\"Bip01\"", "\tBip01"},  // a tab is an ordinary byte
      {" \" Bip01\"", "Bip01"},    // blanks before the first byte copied, quote or not
      {" \"a\"b\"c\"", "abc"},
      {"", ""},
      {"EOF", "EOF"},
      {std::string(" na\0me", 6), "na"},  // ends at a zero byte, as the name field does
  };
  for (const NameCase& c : cases) EXPECT_EQ(CleanAseName(c.source), c.expected) << c.source;
}

TEST(AseFileName, KeepsWhatFollowsTheLastBackslashWithoutQuotes) {
  const NameCase cases[] = {
      {" \"C:\\3dsmax3_1\\maps\\skin.bmp\"", "skin.bmp"},
      {" \"skin.bmp\"", "skin.bmp"},
      {"\"skin.bmp\"", "skin.bmp"},
      {"skin.bmp", "skin.bmp"},
      {"  skin.bmp", " skin.bmp"},              // only one leading blank is dropped
      {" \"maps/skin.bmp\"", "maps/skin.bmp"},  // a forward slash is an ordinary byte here
      {" \"C:\\maps\\rig skin.bmp\"", "rig skin.bmp"},
      {" \"C:\\maps\\\"", ""},
      {"", ""},
  };
  for (const NameCase& c : cases) EXPECT_EQ(AseFileName(c.source), c.expected) << c.source;
}

}  // namespace
}  // namespace tervalo
