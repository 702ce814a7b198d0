// The run deflater: what it writes inflates, with zlib's own inflater, to exactly the data given,
// whatever the data (long and short runs, every byte value, many blocks) and however it is handed
// over; the stream is the same bytes whatever the pieces.
#include "platform/gfx/run_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tervalo::gfx {
namespace {

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data,
                                  const std::vector<std::size_t>& pieces) {
  std::vector<std::uint8_t> out;
  RunDeflater deflater;
  deflater.Start(&out);
  std::size_t at = 0;
  for (const std::size_t piece : pieces) {
    const std::size_t n = std::min(piece, data.size() - at);
    deflater.Add(data.data() + at, n);
    at += n;
  }
  deflater.Add(data.data() + at, data.size() - at);
  deflater.Finish();
  return out;
}

// Inflates a zlib stream, checking its header and Adler-32 (zlib's uncompress does both).
bool Inflate(const std::vector<std::uint8_t>& stream, std::size_t size,
             std::vector<std::uint8_t>* data) {
  data->assign(size + 1, 0);
  uLongf length = static_cast<uLongf>(data->size());
  const int status =
      uncompress(data->data(), &length, stream.data(), static_cast<uLong>(stream.size()));
  data->resize(length);
  return status == Z_OK;
}

TEST(RunDeflate, InflatesToTheDataWhateverItHolds) {
  std::mt19937 random(20261230);
  const auto noise = [&](std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(random());
    return v;
  };
  // Runs of every length around the coded run's limits (3 and 258 bytes), each after a
  // different byte, and skewed bytes whose Huffman tree would be deeper than 15 bits.
  std::vector<std::uint8_t> runs;
  for (int length : {1, 2, 3, 4, 5, 257, 258, 259, 260, 261, 516, 517, 1000, 70000}) {
    runs.push_back(static_cast<std::uint8_t>(length));
    runs.insert(runs.end(), static_cast<std::size_t>(length), static_cast<std::uint8_t>(~length));
  }
  // Byte b appears Fibonacci(b + 2) times, never twice in a row, all in one block: with the
  // end-of-block code (one use) a plain Huffman tree of those counts is 18 levels deep, beyond
  // the 15 bits a code may have.
  std::vector<std::uint8_t> skewed;
  {
    std::vector<std::size_t> left = {1, 2};
    while (left.size() < 18) left.push_back(left[left.size() - 1] + left[left.size() - 2]);
    int previous = -1;
    for (;;) {
      int pick = -1;
      for (int b = 0; b < static_cast<int>(left.size()); ++b) {
        if (b != previous && left[b] > 0 && (pick < 0 || left[b] > left[pick])) pick = b;
      }
      if (pick < 0) break;
      skewed.push_back(static_cast<std::uint8_t>(pick));
      --left[pick];
      previous = pick;
    }
  }
  struct Case {
    std::string name;
    std::vector<std::uint8_t> data;
  };
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"one byte", {7}},
      {"zeros", std::vector<std::uint8_t>(300000, 0)},
      {"runs", runs},
      {"noise over many blocks", noise(100000)},
      {"skewed", skewed},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> stream = Deflate(c.data, {});
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(Inflate(stream, c.data.size(), &back)) << c.name;
    EXPECT_TRUE(back == c.data) << c.name;
    // Pieces that cut runs anywhere, even into single bytes, make the same stream.
    std::vector<std::size_t> pieces;
    for (std::size_t at = 0; at < c.data.size();) {
      pieces.push_back(1 + random() % 600);
      at += pieces.back();
    }
    EXPECT_TRUE(Deflate(c.data, pieces) == stream) << c.name;
  }
  // Runs are coded as copies: a megabyte of zeros is a few kilobytes.
  EXPECT_LT(Deflate(std::vector<std::uint8_t>(1 << 20, 0), {}).size(), 4096u);
}

}  // namespace
}  // namespace tervalo::gfx
