// A bounds-checked little-endian reader over bytes in memory. Every read checks what remains;
// after the first failed read the reader stays failed and reads nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tervalo {

class ByteReader {
 public:
  ByteReader(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  std::size_t Offset() const { return offset_; }
  std::size_t Remaining() const { return failed_ ? 0 : size_ - offset_; }
  std::size_t Size() const { return size_; }
  bool Failed() const { return failed_; }
  bool AtEnd() const { return !failed_ && offset_ == size_; }

  // Copies n bytes into out; false (out untouched) when fewer remain.
  bool ReadBytes(void* out, std::size_t n) {
    if (failed_ || n > size_ - offset_) return Fail();
    if (n != 0) std::memcpy(out, data_ + offset_, n);
    offset_ += n;
    return true;
  }
  bool Skip(std::size_t n) {
    if (failed_ || n > size_ - offset_) return Fail();
    offset_ += n;
    return true;
  }
  // Reads a trivially copyable record as its bytes (the machine is little-endian, as the files).
  template <typename T>
  bool Read(T* out) {
    static_assert(std::is_trivially_copyable_v<T>);
    return ReadBytes(out, sizeof(T));
  }
  // Reads count records into out[0..count); false when count is negative or the bytes are short.
  template <typename T>
  bool ReadArray(T* out, std::int64_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count < 0) return Fail();
    if (static_cast<std::uint64_t>(count) > Remaining() / sizeof(T)) return Fail();
    return ReadBytes(out, static_cast<std::size_t>(count) * sizeof(T));
  }
  // True when count records of size recordSize could still be read (count >= 0). Lets a loader
  // refuse a count before allocating for it.
  bool CanHold(std::int64_t count, std::size_t recordSize) const {
    return !failed_ && count >= 0 &&
           static_cast<std::uint64_t>(count) <= (size_ - offset_) / recordSize;
  }

 private:
  bool Fail() {
    failed_ = true;
    return false;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
  bool failed_ = false;
};

// Appends little-endian records and file strings to a byte buffer (the writers' half).
class ByteWriter {
 public:
  template <typename T>
  void Write(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    WriteBytes(&value, sizeof(T));
  }
  void WriteBytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  // A file string: int32 length, then the bytes (a C string's up to its terminator), no
  // terminator written.
  void WriteString(std::string_view text) {
    Write(static_cast<std::int32_t>(text.size()));
    WriteBytes(text.data(), text.size());
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tervalo
