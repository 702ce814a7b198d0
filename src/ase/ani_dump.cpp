#include "ase/ani_dump.h"

#include <cmath>
#include <cstdint>

#include "charfile/file_io.h"

namespace tervalo {

std::string AniDumpPath(const std::string& asePath) { return DumpPath(asePath, "ani.txt"); }

void AppendFixed4(std::string& out, float value) {
  // A float times 10^4 is exact in a double (24 + 14 bits of mantissa), so rounding that
  // product to an integer half to even rounds the exact value as printf does.
  const double scaled = static_cast<double>(value) * 10000.0;
  if (!(std::fabs(scaled) < 9.0e15)) {
    AppendFormatC(out, "%4.4f", value);  // NaN, infinities and the very large
    return;
  }
  const std::uint64_t n = static_cast<std::uint64_t>(std::fabs(std::nearbyint(scaled)));
  char digits[24];
  int length = 0;
  std::uint64_t whole = n / 10000;
  std::uint64_t fraction = n % 10000;
  for (int k = 0; k < 4; ++k) {
    digits[length++] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  digits[length++] = '.';
  do {
    digits[length++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (std::signbit(value)) digits[length++] = '-';  // printf keeps the sign of -0 and of -0.00001
  while (length > 0) out.push_back(digits[--length]);
}

std::string FormatAniDump(const std::vector<CharacterObject>& objects) {
  std::string text;
  std::size_t keys = 0;
  for (const CharacterObject& object : objects) {
    keys += object.positionKeys.size() + object.rotationKeys.size();
  }
  text.reserve(64 * objects.size() + 56 * keys);
  AppendFormatC(text, "오브젝트 개수 : %d\n\n", static_cast<int>(objects.size()));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const CharacterObject& object = objects[i];
    AppendFormatC(text, "오브젝트 번호 : %d\n", static_cast<int>(i));
    AppendFormatC(text, "Pos Ani Key Num : %d\n", object.positionKeyCount());
    // "%4.4f: %4.4f \t%4.4f \t %4.4f\n", without printf's cost per number.
    for (const AnimKey& key : object.positionKeys) {
      AppendFixed4(text, key.time);
      text += ": ";
      AppendFixed4(text, key.position.x);
      text += " \t";
      AppendFixed4(text, key.position.y);
      text += " \t ";
      AppendFixed4(text, key.position.z);
      text += '\n';
    }
    AppendFormatC(text, "Rot Ani Key Num : %d\n", object.rotationKeyCount());
    // "%4.4f: %4.4f \t%4.4f \t %4.4f \t%4.4f\n".
    for (const AnimKey& key : object.rotationKeys) {
      AppendFixed4(text, key.time);
      text += ": ";
      AppendFixed4(text, key.rotation.x);
      text += " \t";
      AppendFixed4(text, key.rotation.y);
      text += " \t ";
      AppendFixed4(text, key.rotation.z);
      text += " \t";
      AppendFixed4(text, key.rotation.w);
      text += '\n';
    }
    text += "\n\n";
  }
  return text;
}

bool WriteAniDump(const std::string& asePath, const std::vector<CharacterObject>& objects) {
  const std::string text = FormatAniDump(objects);
  AtomicFile file;
  if (!file.Open(AniDumpPath(asePath))) return false;
  file.SkipDiskSync();
  return file.Write(text) && file.Commit();
}

}  // namespace tervalo
