/*
 * Writes the gathered records twice over: as binary into the character file and as readable text
 * into the dump. WriteTceHeader must run before WriteTceObjects, since it puts the fixed header at
 * the front and empties the dump buffer. Text collects in dumpText_ and FlushDump passes it on in
 * chunks. Both targets have to be open before these methods are called.
 */
#include <cstdint>
#include <cstring>

#include "charfile/file_io.h"
#include "charfile/records.h"
#include "exporters/common/dump_text.h"
#include "exporters/mesh/character_exporter.h"
#include "platform/modelhost/host_globals.h"

namespace tervalo::exporters {
namespace {

constexpr float kTceFileVersion = 2.1f;
constexpr int kHeaderSize = 256;
constexpr int kTitleSize = 128;
constexpr std::size_t kDumpChunk = 1 << 16;

void PutInt(AtomicFile& file, std::int32_t v) { file.Write(&v, sizeof v); }

// A string is a 32-bit byte count followed by its bytes without a terminator: "abc" takes 4 + 3
// bytes, an empty string just the 4 of the count.
void PutString(AtomicFile& file, const char* text) {
  const std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
  PutInt(file, length);
  if (length != 0) file.Write(text, static_cast<std::size_t>(length));
}

}  // namespace

// Without force, text waits until 65536 bytes have gathered, which saves many small writes. The
// buffer is emptied even when the write fails, so it cannot grow without end.
void CharacterExporter::FlushDump(bool force) {
  if (dumpText_.empty() || (!force && dumpText_.size() < kDumpChunk)) return;
  if (!dumpFile_.Write(dumpText_)) Fail("cannot write the dump file");
  dumpText_.clear();
}

void CharacterExporter::WriteTceHeader() {
  char header[kHeaderSize] = {};
  const std::string title = FormatC("Tervalo Character File V%1.1f QUILMAR R&D 3 Dept.",
                                    static_cast<double>(kTceFileVersion));
  // At most 127 bytes are copied into the zeroed buffer, so the title keeps a terminating zero
  // before the version at byte 128.
  std::memcpy(header, title.data(), title.size() < kTitleSize ? title.size() : kTitleSize - 1);
  const float version = kTceFileVersion;
  const std::int32_t frames[4] = {0, 0, modelhost::GetFrameRate(), modelhost::GetTicksPerFrame()};
  std::memcpy(header + 128, &version, sizeof version);
  // The four integers take bytes 132 to 147; the remaining bytes up to 256 stay zero.
  std::memcpy(header + 132, frames, sizeof frames);
  if (!dataFile_.Write(header, sizeof header)) Fail("cannot write the character file");
  dumpText_.clear();
  AppendFormatC(dumpText_, "%s\n\n", title.c_str());
}

void CharacterExporter::WriteTceObjects() {
  const std::int32_t count = static_cast<std::int32_t>(records_.size());
  // The count leads the list, so a reader knows how many records follow; each has a varying length
  // and no size of its own.
  PutInt(dataFile_, count);
  AppendFormatC(dumpText_, "GeomObject Count : %d\n", count);
  for (std::size_t n = 0; n < records_.size(); ++n) {
    const NodeRecord& r = records_[n];
    PutInt(dataFile_, r.id);
    PutString(dataFile_, r.name);
    PutInt(dataFile_, r.parentId);
    PutString(dataFile_, r.parentName);
    // The matrix goes out as it lies in memory, so a change to the layout of Matrix4 changes the
    // file format. The same holds for MeshVertex and BoneWeight below.
    dataFile_.Write(r.matrix.Data(), sizeof r.matrix);
    PutString(dataFile_, r.textureName);

    AppendFormatC(dumpText_, "GeomObject Num : %d\n\n", static_cast<int>(n));
    AppendDumpRecordHead(dumpText_, r.id, r.name, r.parentId, r.parentName, r.matrix);
    AppendFormatC(dumpText_, "\tTexture Name : %s, size:%d\n\n", r.textureName,
                  static_cast<int>(std::strlen(r.textureName)));
    // These records end after the texture name, without even zero counts. A reader has to apply
    // the same name test to know where the next record starts.
    if (IsBipedName(r.name)) {
      FlushDump(false);
      continue;
    }

    PutInt(dataFile_, static_cast<std::int32_t>(r.vertices.size()));
    if (!r.vertices.empty()) {
      dataFile_.Write(r.vertices.data(), r.vertices.size() * sizeof(MeshVertex));
    }
    PutInt(dataFile_, static_cast<std::int32_t>(r.indices.size()));
    // Only whole triangles are written, while the count above is the number of indices: 2
    // triangles give a count of 6 and two writes of 6 bytes.
    for (std::size_t t = 0; t + 2 < r.indices.size(); t += 3) {
      dataFile_.Write(&r.indices[t], 3 * sizeof(std::uint16_t));
    }
    // The count is 0 for an unskinned mesh, otherwise the vertex count. Each vertex then has its
    // own link count, which may be 0.
    PutInt(dataFile_, static_cast<std::int32_t>(r.weights.size()));
    for (const VertexWeights& w : r.weights) {
      PutInt(dataFile_, static_cast<std::int32_t>(w.links.size()));
      if (!w.links.empty()) dataFile_.Write(w.links.data(), w.links.size() * sizeof(BoneWeight));
    }

    AppendFormatC(dumpText_, "\tVertex 개수 : %d\n", static_cast<int>(r.vertices.size()));
    for (std::size_t i = 0; i < r.vertices.size(); ++i) {
      const MeshVertex& v = r.vertices[i];
      AppendFormatC(
          dumpText_,
          "\t\tVertex[%5d] : X: %4.4f \tY: %4.4f \tZ: %4.4f \tnX: %4.4f \tnY: %4.4f \tnZ: "
          "%4.4f\n",
          static_cast<int>(i), static_cast<double>(v.position.x), static_cast<double>(v.position.y),
          static_cast<double>(v.position.z), static_cast<double>(v.normal.x),
          static_cast<double>(v.normal.y), static_cast<double>(v.normal.z));
      // Flushing inside the loop keeps the buffer near one chunk, however large the mesh.
      FlushDump(false);
    }
    AppendFormatC(dumpText_, "\n");
    AppendFormatC(dumpText_, "\tIndex 개수 : %d\n", static_cast<int>(r.indices.size()));
    for (std::size_t t = 0; t + 2 < r.indices.size(); t += 3) {
      AppendFormatC(dumpText_, "\t\tFaceList[%5d] : A: %d    \tB: %d    \tC: %d\n",
                    static_cast<int>(t / 3), r.indices[t], r.indices[t + 1], r.indices[t + 2]);
      FlushDump(false);
    }
    AppendFormatC(dumpText_, "\n");
    AppendFormatC(dumpText_, "\tPhysique 개수 : %d\n", static_cast<int>(r.weights.size()));
    AppendFormatC(dumpText_, "\n\n");
    FlushDump(false);
  }
  // Forced, because the last text is usually shorter than a chunk and would otherwise stay in the
  // buffer.
  FlushDump(true);
  // AtomicFile keeps its first write error; a final empty write reports it.
  if (!dataFile_.Write("", 0)) Fail("cannot write the character file");
}

}  // namespace tervalo::exporters
