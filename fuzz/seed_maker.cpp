// Writes the fuzz targets' binary seed files: make_fuzz_seeds OUTDIR makes OUTDIR/<target>/ for
// tce, tae, chs, tga and bmp from the demo files and small documents built here. The text seeds
// (ASE, scene files) are kept as files in fuzz/corpus/.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "charfile/byte_reader.h"
#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "math/quaternion.h"

using namespace tervalo;

namespace {

// Set by main before the first maker runs, because Put builds its paths from it.
std::string gOut;
// Counts failures that were reported without stopping the run; main turns a nonzero count into
// exit status 1.
int gFailures = 0;

// Creates the target's folder on demand; a folder that already exists is fine. A failed write is
// reported and counted, and the remaining seeds are still made.
void Put(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& b) {
  const std::string folder = gOut + "/" + target;
  std::filesystem::create_directories(folder);
  if (!WriteFileAtomically(folder + "/" + name, b.data(), b.size())) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
    ++gFailures;
  }
}

// A failed read is reported and counted rather than thrown, and the caller still gets the vector
// back.
std::vector<std::uint8_t> Read(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, &bytes, &error)) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    ++gFailures;
  }
  return bytes;
}

std::string Data(const std::string& relative) {
  return std::string(TERVALO_TEST_DATA) + "/" + relative;
}

// The offset goes in the fourth row, the layout for row vectors. The other elements stay as
// Matrix4's constructor leaves them.
Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  m.m41 = x;
  m.m42 = y;
  m.m43 = z;
  return m;
}

// A quad of two triangles around the origin.
void AddQuad(std::vector<MeshVertex>* vertices, std::vector<std::uint16_t>* indices) {
  // Vertices are appended but the index list is replaced with 0 to 3, so the vertex list must be
  // empty on entry for the triangles to use these corners.
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) {
    MeshVertex v;
    v.position = {c[0], c[1], 0.0f};
    v.normal = {0.0f, 0.0f, -1.0f};
    v.tu = c[0];
    // Texture v runs opposite to y: the corners at y = 0 get 1 and those at y = 1 get 0.
    v.tv = 1.0f - c[1];
    vertices->push_back(v);
  }
  *indices = {0, 1, 2, 0, 2, 3};
}

// Two bones and a quad skinned to them (the second vertex names no bone, as the format allows).
TceDocument SmallCharacter(int revision) {
  TceDocument doc;
  doc.revision = revision;
  if (revision == kTceRevision1) doc.title.clear();
  doc.lastFrame = 10;
  doc.frameRate = doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  TceObjectRecord root;
  root.id = 0;
  root.name = "Bip01";
  TceObjectRecord arm;
  arm.id = 1;
  arm.name = "Bip01 Arm";
  // The parent is recorded by both id and name, and the two must be kept in step: id 0 is "Bip01".
  arm.parentId = 0;
  arm.parentName = "Bip01";
  arm.bindWorld = Translation(0.0f, 1.0f, 0.0f);
  TceObjectRecord skin;
  skin.id = 2;
  skin.name = "Skin";
  skin.textureName = "skin.tga";
  AddQuad(&skin.vertices, &skin.indices);
  // One weight entry per vertex, so this has to follow AddQuad, which makes four.
  skin.weights.resize(skin.vertices.size());
  for (std::size_t v = 0; v < skin.weights.size(); ++v) {
    // Each vertex gives half its weight to bone 0 and half to bone 1, except vertex 1, whose
    // second half goes to kNoBone.
    skin.weights[v].links = {{0.5f, 0, 0},
                             {0.5f, static_cast<std::uint16_t>(v == 1 ? kNoBone : 1), 0}};
  }
  doc.objects = {root, arm, skin};
  return doc;
}

// Builds a single chain in which each bone's parent is the one before it in the list. The first
// bone is the root, with parent -1 and an empty parent name.
TaeDocument SmallMotion(int version, const std::vector<std::string>& bones) {
  TaeDocument doc;
  doc.version = version;
  if (version == kTaeVersion1) doc.title.clear();
  doc.lastFrame = 8;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    TaeObjectRecord e;
    e.id = static_cast<std::int32_t>(i);
    e.name = bones[i];
    e.parentId = i == 0 ? -1 : static_cast<std::int32_t>(i - 1);
    e.parentName = i == 0 ? "" : bones[i - 1];
    // Three keys at times 0, 4 and 8, the last falling on lastFrame.
    for (int k = 0; k < 3; ++k) {
      AnimKey p;
      p.time = static_cast<float>(k * 4);
      p.position = {0.1f * k, 0.0f, 0.0f};
      e.positionKeys.push_back(p);
      AnimKey r;
      // The second bone's rotation keys move to 1, 5 and 9, so they don't line up with its
      // position keys and the last one lies past lastFrame.
      r.time = static_cast<float>(k * 4 + (i == 1 ? 1 : 0));
      // Both versions get the same turn about the y axis, 0, 0.2 and 0.4, but the four rotation
      // fields hold an angle and axis in version 2.1 and a quaternion in version 1.
      if (version == kTaeVersion21) {
        r.rotation = {0.2f * k, 0.0f, 1.0f, 0.0f};  // angle, then the axis
      } else {
        QuaternionFromAxisAngle(r.rotation, {0.0f, 1.0f, 0.0f}, 0.2f * k);
      }
      e.rotationKeys.push_back(r);
    }
    doc.objects.push_back(e);
  }
  return doc;
}

void MakeTce() {
  Put("tce", "hero21.tce", Read(Data("demo/hero.tce")));
  std::vector<std::uint8_t> bytes = Read(Data("demo/hero.tce"));
  TceDocument hero;
  std::string error;
  std::vector<std::uint8_t> out;
  if (SUCCEEDED(ParseTce(bytes.data(), bytes.size(), &hero, &error))) {
    // The same changes FixedCharacters makes to turn the demo character into revision 1: no title,
    // and the frame speed taken from the frame rate.
    hero.revision = kTceRevision1;
    hero.title.clear();
    hero.frameSpeed = hero.frameRate;
    if (SerializeTce(hero, &out, &error)) Put("tce", "hero1.tce", out);
  }
  for (int revision : {kTceRevision1, kTceRevision21}) {
    if (SerializeTce(SmallCharacter(revision), &out, &error)) {
      Put("tce", revision == kTceRevision1 ? "small1.tce" : "small21.tce", out);
    } else {
      std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
      ++gFailures;
    }
  }
}

void MakeTae() {
  Put("tae", "walk21.tae", Read(Data("demo/walk.tae")));
  // SmallMotion turns these names into a chain with parent ids -1, 0 and 1.
  const std::vector<std::string> hero = {"Bip01", "Bip01 Spine", "Bip01 Head"};
  std::string error;
  std::vector<std::uint8_t> out;
  for (int version : {kTaeVersion1, kTaeVersion21}) {
    if (SerializeTae(SmallMotion(version, hero), &out, &error)) {
      Put("tae", version == kTaeVersion1 ? "hero1.tae" : "hero21.tae", out);
    }
  }
  // A bone the demo character lacks: the loaders' Biped mismatch.
  if (SerializeTae(SmallMotion(kTaeVersion21, {"Bip01", "Bip01 Tail"}), &out, &error)) {
    Put("tae", "mismatch21.tae", out);
  }
}

void MakeChs() {
  Put("chs", "hero.chs", Read(Data("demo/hero.chs")));
  ChsDocument doc;
  doc.lastFrame = 8;
  doc.frameSpeed = 30;
  doc.ticksPerFrame = 160;
  ChsObject bone;
  bone.name = "Bip01";
  // Version 1 is chosen because its rotation keys are quaternions; version 2.1 would copy angle
  // and axis values into the CHS bone.
  const TaeDocument motion = SmallMotion(kTaeVersion1, {"Bip01"});
  bone.positionKeys = motion.objects[0].positionKeys;
  bone.rotationKeys = motion.objects[0].rotationKeys;
  ChsObject self;  // a CHS object may name itself as its parent
  self.id = 1;
  self.name = "Bip01 Self";
  self.parentId = 1;
  self.parentName = "Bip01 Self";
  ChsObject skin;
  skin.id = 2;
  skin.name = "Skin";
  skin.textureName = "skin.bmp";
  AddQuad(&skin.vertices, &skin.indices);
  skin.weights.resize(skin.vertices.size());
  // Each vertex hangs on bone 0 with its full weight.
  for (auto& w : skin.weights) w.links = {{1.0f, 0, 0}};
  doc.objects = {bone, self, skin};
  std::string error;
  std::vector<std::uint8_t> out;
  // The document is checked before it is serialized, and either step leaves its reason in error
  // for the message below.
  if (CheckChsDocument(doc, &error) && SerializeChs(doc, &out, &error)) {
    Put("chs", "small.chs", out);
  } else {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.c_str());
    ++gFailures;
  }
}

// Low byte first, with bits above the sixteenth dropped: 0x1234 becomes 34 12.
void Le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so 0x12345678 becomes 78 56 34 12.
void Le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}

// Builds the 18-byte TGA header, twelve bytes here and six appended below, followed by the image
// id. The id length in the first byte must equal the number of filler bytes added, since a reader
// uses it to find the pixels.
std::vector<std::uint8_t> TargaHeader(int type, int w, int h, int bits, int descriptor,
                                      int idLength) {
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(idLength),
                                   0,
                                   static_cast<std::uint8_t>(type),
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
  Le16(out, static_cast<std::uint32_t>(w));
  Le16(out, static_cast<std::uint32_t>(h));
  out.push_back(static_cast<std::uint8_t>(bits));
  out.push_back(static_cast<std::uint8_t>(descriptor));
  out.insert(out.end(), static_cast<std::size_t>(idLength), 'i');
  return out;
}

// Writes blue, green, red and, at 32 bits, alpha, the byte order TGA and BMP share. The values
// depend on x and y, so neighbouring pixels differ: x = 4, y = 2 gives 160, 120, 6 and alpha 215.
void Pixel(std::vector<std::uint8_t>& out, int x, int y, int bits) {
  out.push_back(static_cast<std::uint8_t>(x * 40));
  out.push_back(static_cast<std::uint8_t>(y * 60));
  out.push_back(static_cast<std::uint8_t>(x ^ y));
  if (bits == 32) out.push_back(static_cast<std::uint8_t>(255 - x * 10));
}

void MakeTga() {
  for (int bits : {24, 32}) {
    // Type 2 is uncompressed true colour. Descriptor 0x28 means rows from the top and 8 alpha
    // bits, while 0 means rows from the bottom, so the two depths also cover both row orders.
    std::vector<std::uint8_t> raw = TargaHeader(2, 5, 3, bits, bits == 32 ? 0x28 : 0, 2);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) Pixel(raw, x, y, bits);
    Put("tga", FormatC("raw%d.tga", bits), raw);
    // Run-length: a run of 4, then 5 literal pixels, then a run of 6 that crosses a row.
    std::vector<std::uint8_t> rle = TargaHeader(10, 5, 3, bits, bits == 32 ? 0x20 : 0, 0);
    // A packet's top bit marks a run and its low seven bits hold the count less one, so 3 here
    // means 4 pixels. The three packets cover 4 + 5 + 6 = 15 pixels, exactly the 5 x 3 image.
    rle.push_back(0x80 | 3);
    Pixel(rle, 1, 1, bits);
    rle.push_back(4);
    for (int x = 0; x < 5; ++x) Pixel(rle, x, 2, bits);
    rle.push_back(0x80 | 5);
    Pixel(rle, 3, 0, bits);
    Put("tga", FormatC("rle%d.tga", bits), rle);
  }
}

// A BMP with a 40-byte (or 12-byte core) header; palette entries and rows as given.
std::vector<std::uint8_t> Bitmap(int infoSize, int w, int h, int bits, std::uint32_t compression,
                                 const std::vector<std::uint8_t>& palette,
                                 const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out = {'B', 'M'};
  // Pixels start after the 14-byte file header, the info header and the palette: a 40-byte header
  // with a 16-byte palette gives 70.
  const std::uint32_t offset = 14 + static_cast<std::uint32_t>(infoSize + palette.size());
  Le32(out, offset + static_cast<std::uint32_t>(pixels.size()));
  Le32(out, 0);
  Le32(out, offset);
  Le32(out, static_cast<std::uint32_t>(infoSize));
  // The core header has 16-bit sizes and no fields for compression or palette count, so
  // compression is ignored on this path.
  if (infoSize == 12) {
    Le16(out, static_cast<std::uint32_t>(w));
    Le16(out, static_cast<std::uint32_t>(h));
    Le16(out, 1);
    Le16(out, static_cast<std::uint32_t>(bits));
  } else {
    Le32(out, static_cast<std::uint32_t>(w));
    // A negative height marks rows stored from the top; the cast keeps its two's complement bits,
    // so -3 is written as FD FF FF FF.
    Le32(out, static_cast<std::uint32_t>(h));
    Le16(out, 1);
    Le16(out, static_cast<std::uint32_t>(bits));
    Le32(out, compression);
    Le32(out, static_cast<std::uint32_t>(pixels.size()));
    Le32(out, 2835);
    Le32(out, 2835);
    // Palette entries take four bytes each, so 16 bytes count as 4 colours.
    Le32(out, static_cast<std::uint32_t>(palette.size() / 4));  // colours used
    Le32(out, 0);
  }
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

void MakeBmp() {
  const int w = 5, h = 3;
  std::vector<std::uint8_t> rows24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) Pixel(rows24, x, y, 24);
    // BMP rows are padded to a multiple of four: 15 bytes of pixels take one zero. The outer
    // remainder yields 0 instead of 4 for a row that is already aligned.
    rows24.insert(rows24.end(), (4 - (w * 3) % 4) % 4, 0);
  }
  Put("bmp", "rgb24.bmp", Bitmap(40, w, h, 24, 0, {}, rows24));
  Put("bmp", "topdown24.bmp", Bitmap(40, w, -h, 24, 0, {}, rows24));
  Put("bmp", "core24.bmp", Bitmap(12, w, h, 24, 0, {}, rows24));
  std::vector<std::uint8_t> rows32;
  // Five 32-bit pixels make 20 bytes, already a multiple of four, so these rows need no padding.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Pixel(rows32, x, y, 32);
  Put("bmp", "rgb32.bmp", Bitmap(40, w, h, 32, 0, {}, rows32));
  std::vector<std::uint8_t> palette;
  // Entries are blue, green, red and a reserved zero; entry 2 is 120, 121, 122, 0.
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) palette.push_back(static_cast<std::uint8_t>(i * 60 + c));
    palette.push_back(0);
  }
  std::vector<std::uint8_t> rows8;
  for (int y = 0; y < h; ++y) {
    // The remainder keeps each index inside the four-entry palette. Five index bytes and three
    // zeros then fill an 8-byte row.
    for (int x = 0; x < w; ++x) rows8.push_back(static_cast<std::uint8_t>((x + y) % 4));
    rows8.insert(rows8.end(), 3, 0);
  }
  Put("bmp", "pal8.bmp", Bitmap(40, w, h, 8, 0, palette, rows8));
  // 8-bit run-length: a run of 5, end of line, a run of 5, end of line, literal 5, end of bitmap.
  std::vector<std::uint8_t> rle8 = {5, 1, 0, 0, 5, 2, 0, 0, 0, 5, 0, 1, 2, 3, 0, 0, 0, 1};
  // Compression 1 is 8-bit run-length. A literal run must end on an even byte, so its five indices
  // are followed by one padding zero before the end-of-bitmap pair.
  Put("bmp", "rle8.bmp", Bitmap(40, w, h, 8, 1, palette, rle8));
  // At one bit per pixel a row of five fits in its first byte, and three zeros pad it to four.
  std::vector<std::uint8_t> rows1 = {0xA8, 0, 0, 0, 0x50, 0, 0, 0, 0xF8, 0, 0, 0};
  Put("bmp", "mono1.bmp", Bitmap(40, w, h, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, rows1));
  // Two pixels share a byte, so five need three bytes and one of padding.
  std::vector<std::uint8_t> rows4 = {0x01, 0x23, 0x00, 0, 0x32, 0x10, 0x00, 0, 0x11, 0x22, 0x30, 0};
  Put("bmp", "pal4.bmp", Bitmap(40, w, h, 4, 0, palette, rows4));
}

}  // namespace

// Exit status is 2 for wrong usage, 1 when a failure was counted and 0 otherwise. The makers share
// only gOut and gFailures, so their order is free.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUTDIR\n");
    return 2;
  }
  gOut = argv[1];
  MakeTce();
  MakeTae();
  MakeChs();
  MakeTga();
  MakeBmp();
  return gFailures == 0 ? 0 : 1;
}
