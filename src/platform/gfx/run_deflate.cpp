#include "platform/gfx/run_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

namespace tervalo::gfx {

namespace {

constexpr int kLiteralCodes = 286;  // 0..255 bytes, 256 end of block, 257..285 lengths
constexpr int kEndOfBlock = 256;
constexpr int kMaxBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr int kMaxRun = 258;
// Tokens a block: enough that the code tables cost little, few enough that a block's codes
// follow the picture's changes (zlib's own default).
constexpr std::size_t kBlockTokens = 16384;
constexpr std::uint64_t kAdlerModulus = 65521;
// Bytes between reductions of the Adler-32 sums: 2^16 of them keep the byte sum below 2^25
// and the sum of sums below 2^41.
constexpr int kAdlerReduceEvery = 1 << 16;

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The order code-length code lengths are stored in.
constexpr std::array<int, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// The length code (0..28 for symbols 257..285) of each copy length 3..258.
const std::array<std::uint8_t, kMaxRun + 1>& LengthCodes() {
  static const std::array<std::uint8_t, kMaxRun + 1> codes = [] {
    std::array<std::uint8_t, kMaxRun + 1> c{};
    for (int code = 0; code < 29; ++code) {
      const int end = code == 28 ? kMaxRun + 1 : kLengthBase[code + 1];
      for (int length = kLengthBase[code]; length < end && length <= kMaxRun; ++length) {
        c[length] = static_cast<std::uint8_t>(code);
      }
    }
    // 258 has a code of its own (285), not 284 with all extra bits set.
    c[kMaxRun] = 28;
    return c;
  }();
  return codes;
}

// Huffman code lengths of at most limit bits for the n symbols of freq (0: unused). When the
// tree comes out too deep, the counts are halved (kept above zero) and it is built again: the
// shape flattens each time, and equal counts give a balanced tree, so it ends.
void BuildLengths(const std::uint32_t* freq, int n, int limit, std::uint8_t* lengths) {
  std::vector<std::uint32_t> f(freq, freq + n);
  std::vector<int> symbols;
  std::vector<std::uint64_t> weight;
  std::vector<int> parent;
  std::vector<int> depth;
  for (;;) {
    std::fill(lengths, lengths + n, 0);
    symbols.clear();
    for (int s = 0; s < n; ++s) {
      if (f[s] != 0) symbols.push_back(s);
    }
    const int k = static_cast<int>(symbols.size());
    if (k == 0) return;
    if (k == 1) {
      lengths[symbols[0]] = 1;
      return;
    }
    std::stable_sort(symbols.begin(), symbols.end(), [&f](int a, int b) { return f[a] < f[b]; });
    // Leaves 0..k-1 in rising weight, then the joined nodes in the order they are made (also in
    // rising weight): the two lightest of the two queues are joined each step.
    const int nodes = 2 * k - 1;
    weight.assign(static_cast<std::size_t>(nodes), 0);
    parent.assign(static_cast<std::size_t>(nodes), -1);
    for (int i = 0; i < k; ++i) weight[static_cast<std::size_t>(i)] = f[symbols[i]];
    int leaf = 0;
    int joined = k;
    const auto lightest = [&](int made) {
      if (leaf < k && (joined >= made || weight[static_cast<std::size_t>(leaf)] <=
                                             weight[static_cast<std::size_t>(joined)])) {
        return leaf++;
      }
      return joined++;
    };
    for (int made = k; made < nodes; ++made) {
      const int a = lightest(made);
      const int b = lightest(made);
      weight[static_cast<std::size_t>(made)] =
          weight[static_cast<std::size_t>(a)] + weight[static_cast<std::size_t>(b)];
      parent[static_cast<std::size_t>(a)] = made;
      parent[static_cast<std::size_t>(b)] = made;
    }
    depth.assign(static_cast<std::size_t>(nodes), 0);
    int deepest = 0;
    for (int i = nodes - 2; i >= 0; --i) {
      depth[static_cast<std::size_t>(i)] = depth[static_cast<std::size_t>(parent[i])] + 1;
      deepest = std::max(deepest, depth[static_cast<std::size_t>(i)]);
    }
    if (deepest <= limit) {
      for (int i = 0; i < k; ++i) {
        lengths[symbols[i]] = static_cast<std::uint8_t>(depth[static_cast<std::size_t>(i)]);
      }
      return;
    }
    for (std::uint32_t& w : f) {
      if (w != 0) w = (w >> 1) | 1;
    }
  }
}

// The canonical codes of lengths, bit-reversed: the stream is written least significant bit
// first, but a Huffman code goes most significant bit first.
void CanonicalCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
  int count[kMaxBits + 1] = {};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  int next[kMaxBits + 2] = {};
  for (int bits = 1, code = 0; bits <= kMaxBits; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (len == 0) {
      codes[s] = 0;
      continue;
    }
    const unsigned code = static_cast<unsigned>(next[len]++);
    unsigned reversed = 0;
    for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

// Makes sure at least two symbols have a count: a code of one symbol is incomplete, which
// inflaters refuse for code lengths.
void KeepTwoSymbols(std::uint32_t* freq, int n) {
  int used = 0;
  for (int s = 0; s < n; ++s) used += freq[s] != 0;
  for (int s = 0; s < n && used < 2; ++s) {
    if (freq[s] == 0) {
      freq[s] = 1;
      ++used;
    }
  }
}

// The number of bytes of data[0, size) equal to byte, from the start, a word at a time.
std::size_t RunOf(const std::uint8_t* data, std::size_t size, std::uint8_t byte) {
  const std::uint64_t pattern = 0x0101010101010101ull * byte;
  std::size_t n = 0;
  for (; n + 8 <= size; n += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + n, 8);
    const std::uint64_t differ = word ^ pattern;
    if (differ != 0) {
      static_assert(std::endian::native == std::endian::little, "first byte in the low bits");
      return n + static_cast<std::size_t>(std::countr_zero(differ) >> 3);
    }
  }
  while (n < size && data[n] == byte) ++n;
  return n;
}

}  // namespace

RunDeflater::RunDeflater()
    : tokens_(kBlockTokens),
      // A block's codes: per token at most 15 bits of length code, 5 extra and 1 of distance;
      // the tables' description well under 8 KiB of bits; a word of room for the last write.
      blockBytes_((kBlockTokens * 21 + 8192) / 8 + 16) {}

void RunDeflater::Start(std::vector<std::uint8_t>* out) {
  out_ = out;
  tokenCount_ = 0;
  adlerA_ = 1;
  adlerB_ = 0;
  adlerUnreduced_ = 0;
  previous_ = -1;
  pending_ = 0;
  bitBuffer_ = 0;
  bitCount_ = 0;
  // Deflate with a 32 KiB window, the fastest level: 0x78 0x01 (a multiple of 31).
  out_->push_back(0x78);
  out_->push_back(0x01);
}

inline void RunDeflater::Literal(std::uint8_t byte) {
  tokens_[tokenCount_++] = {0, byte};
  if (tokenCount_ == kBlockTokens) WriteBlock(false);
}

void RunDeflater::Run(int length) {
  tokens_[tokenCount_++] = {static_cast<std::uint16_t>(length), 0};
  if (tokenCount_ == kBlockTokens) WriteBlock(false);
}

void RunDeflater::Add(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t byte = data[i];
    if (static_cast<int>(byte) == previous_) {
      // Held until it ends, so a run is coded the same however the data is handed over.
      const std::size_t run = RunOf(data + i, size - i, byte);
      pending_ += run;
      i += run;
      AdlerRun(byte, run);
      continue;
    }
    EndRun();
    Literal(byte);
    previous_ = byte;
    ++i;
    adlerA_ += byte;
    adlerB_ += adlerA_;
    if (++adlerUnreduced_ == kAdlerReduceEvery) ReduceAdler();
  }
}

void RunDeflater::ReduceAdler() {
  adlerA_ %= kAdlerModulus;
  adlerB_ %= kAdlerModulus;
  adlerUnreduced_ = 0;
}

void RunDeflater::AdlerRun(std::uint8_t byte, std::size_t run) {
  // n bytes of v add n·v to the byte sum and n·A + v·n(n + 1)/2 to the sum of sums; a run
  // counts its bytes towards the next reduction as literals do, so the same bounds hold.
  while (run > 0) {
    const std::uint64_t n = std::min<std::uint64_t>(run, kAdlerReduceEvery - adlerUnreduced_);
    adlerB_ += n * adlerA_ + byte * (n * (n + 1) / 2);
    adlerA_ += n * byte;
    adlerUnreduced_ += static_cast<int>(n);
    run -= static_cast<std::size_t>(n);
    if (adlerUnreduced_ == kAdlerReduceEvery) ReduceAdler();
  }
}

void RunDeflater::EndRun() {
  // Copies of the byte before at distance 1; the last one or two bytes as literals.
  while (pending_ >= 3) {
    const std::size_t length = std::min<std::size_t>(pending_, kMaxRun);
    Run(static_cast<int>(length));
    pending_ -= length;
  }
  for (; pending_ > 0; --pending_) Literal(static_cast<std::uint8_t>(previous_));
}

inline void RunDeflater::PutBits(std::uint32_t bits, int count) {
  bitBuffer_ |= static_cast<std::uint64_t>(bits) << bitCount_;
  bitCount_ += count;
  if (bitCount_ >= 32) {
    const auto word = static_cast<std::uint32_t>(bitBuffer_);
    std::memcpy(cursor_, &word, 4);
    cursor_ += 4;
    bitBuffer_ >>= 32;
    bitCount_ -= 32;
  }
}

void RunDeflater::WriteBlock(bool last) {
  const auto& lengthCodes = LengthCodes();
  const Token* const tokens = tokens_.data();
  const Token* const tokensEnd = tokens + tokenCount_;
  cursor_ = blockBytes_.data();
  std::uint32_t literalFreq[kLiteralCodes] = {};
  for (const Token& t : std::span(tokens, tokensEnd)) {
    ++literalFreq[t.length == 0 ? t.literal : 257 + lengthCodes[t.length]];
  }
  literalFreq[kEndOfBlock] = 1;
  KeepTwoSymbols(literalFreq, kLiteralCodes);
  std::uint8_t literalLengths[kLiteralCodes];
  BuildLengths(literalFreq, kLiteralCodes, kMaxBits, literalLengths);
  std::uint16_t literalCodes[kLiteralCodes];
  CanonicalCodes(literalLengths, kLiteralCodes, literalCodes);
  int literalCount = kLiteralCodes;
  while (literalCount > 257 && literalLengths[literalCount - 1] == 0) --literalCount;
  // Distances: every copy is at distance 1 (code 0); a second code of one bit completes the set.
  constexpr int kDistanceCount = 2;
  const std::uint8_t distanceLengths[kDistanceCount] = {1, 1};

  // Both tables' code lengths as one sequence, runs coded with 16 (repeat the last 3..6
  // times), 17 (3..10 zeros) and 18 (11..138 zeros).
  std::uint8_t all[kLiteralCodes + kDistanceCount];
  std::copy_n(literalLengths, literalCount, all);
  std::copy_n(distanceLengths, kDistanceCount, all + literalCount);
  const int total = literalCount + kDistanceCount;
  struct LengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
  };
  std::vector<LengthSymbol> sequence;
  sequence.reserve(static_cast<std::size_t>(total));
  for (int i = 0; i < total;) {
    const std::uint8_t len = all[i];
    int run = 1;
    while (i + run < total && all[i + run] == len) ++run;
    if (len == 0) {
      int left = run;
      while (left >= 11) {
        const int n = std::min(left, 138);
        sequence.push_back({18, static_cast<std::uint8_t>(n - 11)});
        left -= n;
      }
      if (left >= 3) {
        sequence.push_back({17, static_cast<std::uint8_t>(left - 3)});
        left = 0;
      }
      for (; left > 0; --left) sequence.push_back({0, 0});
    } else {
      sequence.push_back({len, 0});
      int left = run - 1;
      while (left >= 3) {
        const int n = std::min(left, 6);
        sequence.push_back({16, static_cast<std::uint8_t>(n - 3)});
        left -= n;
      }
      for (; left > 0; --left) sequence.push_back({len, 0});
    }
    i += run;
  }
  std::uint32_t codeLengthFreq[19] = {};
  for (const LengthSymbol& s : sequence) ++codeLengthFreq[s.symbol];
  KeepTwoSymbols(codeLengthFreq, 19);
  std::uint8_t codeLengthLengths[19];
  BuildLengths(codeLengthFreq, 19, kMaxCodeLengthBits, codeLengthLengths);
  std::uint16_t codeLengthCodes[19];
  CanonicalCodes(codeLengthLengths, 19, codeLengthCodes);
  int codeLengthCount = 19;
  while (codeLengthCount > 4 && codeLengthLengths[kCodeLengthOrder[codeLengthCount - 1]] == 0) {
    --codeLengthCount;
  }

  PutBits(last ? 1u : 0u, 1);
  PutBits(2, 2);  // dynamic Huffman codes
  PutBits(static_cast<std::uint32_t>(literalCount - 257), 5);
  PutBits(kDistanceCount - 1, 5);
  PutBits(static_cast<std::uint32_t>(codeLengthCount - 4), 4);
  for (int i = 0; i < codeLengthCount; ++i) PutBits(codeLengthLengths[kCodeLengthOrder[i]], 3);
  for (const LengthSymbol& s : sequence) {
    PutBits(codeLengthCodes[s.symbol], codeLengthLengths[s.symbol]);
    if (s.symbol == 16) PutBits(s.extra, 2);
    if (s.symbol == 17) PutBits(s.extra, 3);
    if (s.symbol == 18) PutBits(s.extra, 7);
  }
  // The distance code 0 is the one-bit code 0: nothing to OR in after a length.
  for (const Token& t : std::span(tokens, tokensEnd)) {
    if (t.length == 0) {
      PutBits(literalCodes[t.literal], literalLengths[t.literal]);
      continue;
    }
    const int code = lengthCodes[t.length];
    const int symbol = 257 + code;
    PutBits(literalCodes[symbol], literalLengths[symbol]);
    if (kLengthExtra[code] != 0) {
      PutBits(static_cast<std::uint32_t>(t.length - kLengthBase[code]), kLengthExtra[code]);
    }
    PutBits(0, 1);
  }
  PutBits(literalCodes[kEndOfBlock], literalLengths[kEndOfBlock]);
  out_->insert(out_->end(), blockBytes_.data(), cursor_);
  tokenCount_ = 0;
}

void RunDeflater::Finish() {
  EndRun();
  WriteBlock(true);
  // The last bits, padded to a whole byte, then the Adler-32 most significant byte first.
  while (bitCount_ > 0) {
    out_->push_back(static_cast<std::uint8_t>(bitBuffer_));
    bitBuffer_ >>= 8;
    bitCount_ = std::max(0, bitCount_ - 8);
  }
  bitBuffer_ = 0;
  ReduceAdler();
  const auto adler = static_cast<std::uint32_t>(adlerB_ << 16 | adlerA_);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out_->push_back(static_cast<std::uint8_t>(adler >> shift));
  }
}

}  // namespace tervalo::gfx
