// A zlib stream writer for filtered picture rows, which are mostly long runs of one byte (a flat
// background less the row above is zero). It codes what zlib's run-length strategy codes (each
// byte a literal, or a copy of the byte before it for a run of three or more), but finds runs a
// word at a time, so a megabyte of zeros costs four thousand copy codes, not a million steps.
// Blocks use their own Huffman codes; the stream is standard and any inflater reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tervalo::gfx {

class RunDeflater {
 public:
  RunDeflater();
  // Starts a stream: the two-byte zlib header is appended to *out (not owned; it must outlive
  // the stream, and only this writer appends to it until Finish).
  void Start(std::vector<std::uint8_t>* out);
  // The next size bytes of the data.
  void Add(const std::uint8_t* data, std::size_t size);
  // Ends the stream: the last block and the Adler-32 of all the data.
  void Finish();

 private:
  // A literal byte (length 0) or a copy of length 3..258 at distance 1.
  struct Token {
    std::uint16_t length;
    std::uint8_t literal;
  };
  void Literal(std::uint8_t byte);
  void Run(int length);
  void EndRun();
  void AdlerRun(std::uint8_t byte, std::size_t run);
  void ReduceAdler();
  void WriteBlock(bool last);
  void PutBits(std::uint32_t bits, int count);

  std::vector<std::uint8_t>* out_ = nullptr;
  std::vector<Token> tokens_;  // of the block being gathered
  std::size_t tokenCount_ = 0;
  std::vector<std::uint8_t> blockBytes_;  // the coded block, before it is appended to *out_
  std::uint8_t* cursor_ = nullptr;        // where PutBits writes its next word
  // The Adler-32 sums of all data added, reduced modulo 65521 now and then.
  std::uint64_t adlerA_ = 1;
  std::uint64_t adlerB_ = 0;
  int adlerUnreduced_ = 0;
  int previous_ = -1;        // the last byte added; -1 before the first
  std::size_t pending_ = 0;  // bytes equal to previous_ after its last token, not yet coded
  std::uint64_t bitBuffer_ = 0;
  int bitCount_ = 0;
};

}  // namespace tervalo::gfx
