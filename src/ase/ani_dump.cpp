#include "ase/ani_dump.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "charfile/file_io.h"

namespace tervalo {

std::string AniDumpPath(const std::string& asePath) { return DumpPath(asePath, "ani.txt"); }

namespace {

// "00" to "99", two characters each.
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// Room for one number: printf's "%4.4f" of the largest float is 45 bytes.
constexpr std::size_t kFixed4Room = 48;

// Writes value as printf's "%4.4f" in the "C" locale to out (kFixed4Room bytes), returns the end.
char* PutFixed4(char* out, float value) {
  // A float times 10^4 is exact in a double (24 + 14 bits of mantissa), so rounding that
  // product to an integer half to even rounds the exact value as printf does.
  const double magnitude = std::fabs(static_cast<double>(value) * 10000.0);
  if (!(magnitude < 9.0e15)) {
    // NaN, infinities and the very large.
    const std::string text = FormatC("%4.4f", value);
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  // Adding and taking away 2^52 leaves the magnitude rounded to an integer in the default
  // rounding mode (to nearest, ties to even), as nearbyint does, without a library call; from
  // 2^52 on every double is an integer already.
  constexpr double kRound = 4503599627370496.0;
  const double rounded = magnitude < kRound ? (magnitude + kRound) - kRound : magnitude;
  const std::uint64_t n = static_cast<std::uint64_t>(rounded);
  std::uint64_t whole = n / 10000;
  const std::uint32_t fraction = static_cast<std::uint32_t>(n % 10000);
  char* p = out;
  if (std::signbit(value)) *p++ = '-';  // printf keeps the sign of -0 and of -0.00001
  // Written forwards in place: a copy of a length known only here would be a library call.
  if (whole < 10) {
    *p++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    std::memcpy(p, kDigitPairs.text + 2 * whole, 2);
    p += 2;
  } else {
    int wholeDigits = 1;
    for (std::uint64_t rest = whole; rest >= 10; rest /= 10) ++wholeDigits;
    for (int k = wholeDigits - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    }
    p += wholeDigits;
  }
  *p++ = '.';
  std::memcpy(p, kDigitPairs.text + 2 * (fraction / 100), 2);
  std::memcpy(p + 2, kDigitPairs.text + 2 * (fraction % 100), 2);
  return p + 4;
}

char* PutText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

void AppendFixed4(std::string& out, float value) {
  char buffer[kFixed4Room];
  out.append(buffer, static_cast<std::size_t>(PutFixed4(buffer, value) - buffer));
}

std::string FormatAniDump(const std::vector<CharacterObject>& objects) {
  std::string text;
  std::size_t keys = 0;
  for (const CharacterObject& object : objects) {
    keys += object.positionKeys.size() + object.rotationKeys.size();
  }
  text.reserve(64 * objects.size() + 56 * keys);
  AppendFormatC(text, "오브젝트 개수 : %d\n\n", static_cast<int>(objects.size()));
  // Each key's line is made in a buffer of its own and appended whole.
  char line[5 * kFixed4Room + 16];
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const CharacterObject& object = objects[i];
    AppendFormatC(text, "오브젝트 번호 : %d\n", static_cast<int>(i));
    AppendFormatC(text, "Pos Ani Key Num : %d\n", object.positionKeyCount());
    // "%4.4f: %4.4f \t%4.4f \t %4.4f\n", without printf's cost per number.
    for (const AnimKey& key : object.positionKeys) {
      char* p = PutFixed4(line, key.time);
      p = PutText(p, ": ");
      p = PutFixed4(p, key.position.x);
      p = PutText(p, " \t");
      p = PutFixed4(p, key.position.y);
      p = PutText(p, " \t ");
      p = PutFixed4(p, key.position.z);
      *p++ = '\n';
      text.append(line, static_cast<std::size_t>(p - line));
    }
    AppendFormatC(text, "Rot Ani Key Num : %d\n", object.rotationKeyCount());
    // "%4.4f: %4.4f \t%4.4f \t %4.4f \t%4.4f\n".
    for (const AnimKey& key : object.rotationKeys) {
      char* p = PutFixed4(line, key.time);
      p = PutText(p, ": ");
      p = PutFixed4(p, key.rotation.x);
      p = PutText(p, " \t");
      p = PutFixed4(p, key.rotation.y);
      p = PutText(p, " \t ");
      p = PutFixed4(p, key.rotation.z);
      p = PutText(p, " \t");
      p = PutFixed4(p, key.rotation.w);
      *p++ = '\n';
      text.append(line, static_cast<std::size_t>(p - line));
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
