#include "ase/ani_dump.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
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

// NaN, infinities and the very large, through printf; kept out of line so that the usual
// numbers' code is inlined into the dump's loops without its stack frame.
[[gnu::noinline]] char* PutFixed4Rare(char* out, float value) {
  const std::string text = FormatC("%4.4f", value);
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Writes value as printf's "%4.4f" in the "C" locale to out (kFixed4Room bytes), returns the end.
[[gnu::always_inline]] inline char* PutFixed4(char* out, float value) {
  // A float times 10^4 is exact in a double (24 + 14 bits of mantissa), so rounding that
  // product to an integer half to even rounds the exact value as printf does.
  const double magnitude = std::fabs(static_cast<double>(value) * 10000.0);
  if (!(magnitude < 9.0e15)) [[unlikely]] return PutFixed4Rare(out, value);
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
  } else if (whole < 1000) {  // frame times
    *p = static_cast<char>('0' + whole / 100);
    std::memcpy(p + 1, kDigitPairs.text + 2 * (whole % 100), 2);
    p += 3;
  } else {
    int wholeDigits = 1;
    for (std::uint64_t rest = whole; rest >= 10; rest /= 10) ++wholeDigits;
    for (int k = wholeDigits - 1; k >= 0; --k) {
      p[k] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    }
    p += wholeDigits;
  }
  // The point and the four decimals in one eight-byte store; the three bytes after them are
  // within the room and written over by what follows.
  char tail[8] = {'.'};
  std::memcpy(tail + 1, kDigitPairs.text + 2 * (fraction / 100), 2);
  std::memcpy(tail + 3, kDigitPairs.text + 2 * (fraction % 100), 2);
  std::memcpy(p, tail, 8);
  return p + 5;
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

namespace {

// Room for the longest line: a rotation key's five numbers and their separators, or a count.
constexpr std::size_t kLineRoom = 5 * kFixed4Room + 16;

// The dump's bytes in one uninitialised buffer that is sized once from the key count and grows
// only when numbers are longer than the usual few digits.
class DumpText {
 public:
  explicit DumpText(std::size_t expected) { Grow(expected); }
  // Room for one more line at the end; the pointer stays valid until the next call.
  char* Line() {
    if (static_cast<std::size_t>(capacity_ - size_) < kLineRoom) Grow(2 * capacity_);
    return data_.get() + size_;
  }
  void Done(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  std::string_view View() const { return std::string_view(data_.get(), size_); }

 private:
  void Grow(std::size_t capacity) {
    capacity = std::max(capacity, size_ + kLineRoom);
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Writes value as printf's "%d" does.
char* PutInt(char* out, std::int32_t value) {
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

void FormatAniDumpInto(DumpText& text, const std::vector<CharacterObject>& objects) {
  char* p = PutText(text.Line(), "오브젝트 개수 : ");
  p = PutInt(p, static_cast<std::int32_t>(objects.size()));
  text.Done(PutText(p, "\n\n"));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const CharacterObject& object = objects[i];
    p = PutText(text.Line(), "오브젝트 번호 : ");
    p = PutInt(p, static_cast<std::int32_t>(i));
    text.Done(PutText(p, "\n"));
    p = PutText(text.Line(), "Pos Ani Key Num : ");
    p = PutInt(p, object.positionKeyCount());
    text.Done(PutText(p, "\n"));
    // "%4.4f: %4.4f \t%4.4f \t %4.4f\n", without printf's cost per number.
    for (const AnimKey& key : object.positionKeys) {
      p = PutFixed4(text.Line(), key.time);
      p = PutText(p, ": ");
      p = PutFixed4(p, key.position.x);
      p = PutText(p, " \t");
      p = PutFixed4(p, key.position.y);
      p = PutText(p, " \t ");
      p = PutFixed4(p, key.position.z);
      *p++ = '\n';
      text.Done(p);
    }
    p = PutText(text.Line(), "Rot Ani Key Num : ");
    p = PutInt(p, object.rotationKeyCount());
    text.Done(PutText(p, "\n"));
    // "%4.4f: %4.4f \t%4.4f \t %4.4f \t%4.4f\n".
    for (const AnimKey& key : object.rotationKeys) {
      p = PutFixed4(text.Line(), key.time);
      p = PutText(p, ": ");
      p = PutFixed4(p, key.rotation.x);
      p = PutText(p, " \t");
      p = PutFixed4(p, key.rotation.y);
      p = PutText(p, " \t ");
      p = PutFixed4(p, key.rotation.z);
      p = PutText(p, " \t");
      p = PutFixed4(p, key.rotation.w);
      *p++ = '\n';
      text.Done(p);
    }
    text.Done(PutText(text.Line(), "\n\n"));
  }
}

// Short numbers ("-0.1234") make a position line about 35 bytes and a rotation line about 43.
std::size_t ExpectedDumpSize(const std::vector<CharacterObject>& objects) {
  std::size_t keys = 0;
  for (const CharacterObject& object : objects) {
    keys += object.positionKeys.size() + object.rotationKeys.size();
  }
  return 96 * (objects.size() + 1) + 48 * keys;
}

}  // namespace

std::string FormatAniDump(const std::vector<CharacterObject>& objects) {
  DumpText text(ExpectedDumpSize(objects));
  FormatAniDumpInto(text, objects);
  return std::string(text.View());
}

bool WriteAniDump(const std::string& asePath, const std::vector<CharacterObject>& objects) {
  DumpText text(ExpectedDumpSize(objects));
  FormatAniDumpInto(text, objects);
  AtomicFile file;
  if (!file.Open(AniDumpPath(asePath))) return false;
  file.SkipDiskSync();
  return file.Write(text.View()) && file.Commit();
}

}  // namespace tervalo
