// Helpers of the charfile tests: a hand encoder for pinned file bytes (independent of the
// writers under test), the checks every format's parser and writer go through, fake texture
// services; scratch folders come from support/scratch_dir.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/texture_source.h"
#include "math/matrix4.h"
#include "platform/hresult.h"
#include "support/scratch_dir.h"

namespace tervalo::test {

// Little-endian bytes appended field by field.
class LeBytes {
 public:
  LeBytes& I32(std::int32_t v) { return Put(&v, 4); }
  LeBytes& U16(std::uint16_t v) { return Put(&v, 2); }
  LeBytes& F32(float v) { return Put(&v, 4); }
  LeBytes& Hex(std::initializer_list<int> bytes) {
    for (int b : bytes) data.push_back(static_cast<std::uint8_t>(b));
    return *this;
  }
  LeBytes& Zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  LeBytes& Text(const std::string& s) { return Put(s.data(), s.size()); }
  // A file string: int32 length and the bytes.
  LeBytes& Str(const std::string& s) { return I32(static_cast<std::int32_t>(s.size())).Text(s); }
  LeBytes& Matrix(const Matrix4& m) { return Put(m.Data(), 64); }
  // The identity matrix, float by float.
  LeBytes& Identity() {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) F32(r == c ? 1.0f : 0.0f);
    }
    return *this;
  }
  // A MeshVertex: position, normal, tu, tv.
  LeBytes& Vertex(float x, float y, float z, float nx, float ny, float nz, float tu, float tv) {
    return F32(x).F32(y).F32(z).F32(nx).F32(ny).F32(nz).F32(tu).F32(tv);
  }
  // A BoneWeight: weight, bone, 2 reserved bytes.
  LeBytes& Weight(float w, std::uint16_t bone) { return F32(w).U16(bone).U16(0); }
  // An AnimKey: time, position, then the four floats at offsets 16 to 28.
  LeBytes& Key(float t, float px, float py, float pz, float a, float b, float c, float d) {
    return F32(t).F32(px).F32(py).F32(pz).F32(a).F32(b).F32(c).F32(d);
  }
  // The 256-byte header both 2.1 formats share.
  LeBytes& Header21(const std::string& title, std::int32_t first, std::int32_t last,
                    std::int32_t speed, std::int32_t ticks) {
    Text(title).Zeros(128 - title.size());
    Hex({0x66, 0x66, 0x06, 0x40});
    return I32(first).I32(last).I32(speed).I32(ticks).Zeros(108);
  }

  std::vector<std::uint8_t> data;

 private:
  LeBytes& Put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    data.insert(data.end(), b, b + n);
    return *this;
  }
};

// A format's parser and writer, as the checks below call them.
template <typename Document>
using ParseFunction = HRESULT (*)(const std::uint8_t* data, std::size_t size, Document* out,
                                  std::string* error);
template <typename Document>
using WriteFunction = bool (*)(const std::string& path, const Document& doc, std::string* error);

// Every proper prefix of bytes, copied to a buffer of its exact size so that a read past its end
// leaves the buffer, is refused with a reason.
template <typename Document>
void ExpectEveryTruncationRefused(const std::vector<std::uint8_t>& bytes,
                                  ParseFunction<Document> parse) {
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    Document doc;
    std::string error;
    ASSERT_EQ(parse(cut.data(), cut.size(), &doc, &error), E_FAIL) << "length " << n;
    EXPECT_FALSE(error.empty());
  }
}

// What a corruption table row expects of bytes: accepted when reason is "", else refused with a
// reason that holds reason and names the byte offset, the document given left as it was.
template <typename Document>
void ExpectParsedOrRefused(const std::vector<std::uint8_t>& bytes, const char* reason,
                           ParseFunction<Document> parse) {
  Document doc;
  doc.firstFrame = 12345;
  const Document before = doc;
  std::string error;
  const HRESULT hr = parse(bytes.data(), bytes.size(), &doc, &error);
  if (reason[0] == '\0') {
    EXPECT_EQ(hr, S_OK) << error;
    return;
  }
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_NE(error.find(reason), std::string::npos) << error;
  EXPECT_NE(error.find("(at byte "), std::string::npos) << error;
  EXPECT_TRUE(doc == before) << "the document is only written on success";
}

// doc written to path and parsed back from the file comes back equal.
template <typename Document>
void ExpectFileRoundTrip(const std::string& path, const Document& doc,
                         WriteFunction<Document> write, ParseFunction<Document> parse) {
  std::string error;
  ASSERT_TRUE(write(path, doc, &error)) << error;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(path, &bytes, &error));
  Document back;
  ASSERT_EQ(parse(bytes.data(), bytes.size(), &back, &error), S_OK) << error;
  EXPECT_EQ(back, doc);
}

// Copies of a file with a few bytes changed at places and to values drawn from a fixed seed, the
// same on every run.
class ByteChanger {
 public:
  explicit ByteChanger(std::uint32_t seed) : seed_(seed) {}
  std::vector<std::uint8_t> Changed(const std::vector<std::uint8_t>& original, int changes) {
    std::vector<std::uint8_t> bytes = original;
    for (int k = 0; k < changes; ++k) {
      bytes[Next() % bytes.size()] = static_cast<std::uint8_t>(Next());
    }
    return bytes;
  }

 private:
  std::uint32_t Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return seed_ >> 8;
  }
  std::uint32_t seed_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FakeTexture : public Texture {
 public:
  explicit FakeTexture(std::string n) : name(std::move(n)) {}
  std::string name;
};

// The viewer's image loading: every name loads except those listed in failing.
class FakeTextureLoader : public TextureLoader {
 public:
  std::unique_ptr<Texture> LoadTexture(const std::string& folder, const char* name) override {
    loads.push_back(folder + "|" + name);
    for (const std::string& f : failing) {
      if (f == name) return nullptr;
    }
    return std::make_unique<FakeTexture>(name);
  }
  void SelectTexture(Texture* texture) override { selected.push_back(texture); }

  std::vector<std::string> failing;
  std::vector<std::string> loads;
  std::vector<Texture*> selected;
};

// The motion tool's texture list: indices in order of first addition.
class FakeToolTextureList : public ToolTextureList {
 public:
  int AddTexture(const std::string& folder, const char* name) override {
    added.push_back(folder + "|" + name);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return static_cast<int>(i);
    }
    if (std::string(name) == "missing.bmp") return -1;
    names.push_back(name);
    return static_cast<int>(names.size() - 1);
  }
  void ClearTextures() override {
    ++clears;
    names.clear();
  }
  std::unique_ptr<Texture> CreateRenderTexture() override {
    ++renderTextures;
    return std::make_unique<FakeTexture>("render");
  }

  std::vector<std::string> names;
  std::vector<std::string> added;
  int clears = 0;
  int renderTextures = 0;
};

inline Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  m.m41 = x;
  m.m42 = y;
  m.m43 = z;
  return m;
}

inline Matrix4 ScaledTranslation(float s, float x, float y, float z) {
  Matrix4 m = Translation(x, y, z);
  m.m11 = m.m22 = m.m33 = s;
  return m;
}

inline void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.Data()[i], b.Data()[i], tolerance) << "element " << i;
}

}  // namespace tervalo::test
