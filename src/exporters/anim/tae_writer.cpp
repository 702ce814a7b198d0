/*
 * Turns the finished bone records into the two export files: WriteTae copies them into a
 * TaeDocument and serializes that in memory, while WriteDump prints the same records as text. Both
 * only read records_ and range_, so neither needs the other to have run first. Neither returns a
 * status: an error goes to Fail, and the caller has to look at failure_ afterwards. The output
 * stays in temporaries until RunExport commits or abandons them.
 */
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "exporters/anim/animation_exporter.h"
#include "exporters/common/dump_text.h"
#include "platform/modelhost/host_globals.h"

namespace tervalo::exporters {
namespace {

double D(float v) { return static_cast<double>(v); }

}  // namespace

// The format's own serializer writes the bytes, so the plug-in's files are exactly what the
// readers are written against.
void AnimationExporter::WriteTae() {
  TaeDocument doc;
  doc.version = kTaeVersion21;
  doc.title = TaeTitle();
  // Integer division as in KeyTime, so the frame range and the key times count alike: at 160 ticks
  // per frame, tick 16000 is frame 100.
  doc.firstFrame = range_.start / range_.ticksPerFrame;
  doc.lastFrame = range_.end / range_.ticksPerFrame;
  doc.frameSpeed = modelhost::GetFrameRate();
  doc.ticksPerFrame = range_.ticksPerFrame;
  doc.objects.reserve(records_.size());
  for (const BipedRecord& r : records_) {
    TaeObjectRecord entry;
    entry.id = r.id;
    entry.name = r.name;
    entry.parentId = r.parentId;
    entry.parentName = r.parentName;
    entry.matrix = r.matrix;
    // Copied, not moved, because WriteDump reads the same tracks from records_.
    entry.positionKeys = r.positionKeys;
    entry.rotationKeys = r.rotationKeys;
    doc.objects.push_back(std::move(entry));
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The whole document is serialized before a byte reaches dataFile_, so an error here leaves
  // nothing half written.
  if (!SerializeTae(doc, &bytes, &error)) {
    Fail("cannot write the animation file: " + error);
    return;
  }
  if (!dataFile_.Write(bytes.data(), bytes.size())) Fail("cannot write the animation file");
}

void AnimationExporter::WriteDump() {
  std::string text;
  AppendFormatC(text, "%s\n\n", TaeTitle().c_str());
  AppendFormatC(text, "First Frame : %d\n", range_.start / range_.ticksPerFrame);
  AppendFormatC(text, "Last Frame  : %d\n", range_.end / range_.ticksPerFrame);
  AppendFormatC(text, "Frame Speed : %d\n", modelhost::GetFrameRate());
  AppendFormatC(text, "Tick Speed  : %d\n\n", range_.ticksPerFrame);
  AppendFormatC(text, "Total Biped Object Cout : %d\n\n", static_cast<int>(records_.size()));
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const BipedRecord& r = records_[i];
    AppendFormatC(text, "Biped Num : %d\n\n", static_cast<int>(i));
    AppendDumpRecordHead(text, r.id, r.name, r.parentId, r.parentName, r.matrix);
    AppendFormatC(text, "\n");
    AppendFormatC(text, "\tPos Animation Data Count : %d\n",
                  static_cast<int>(r.positionKeys.size()));
    for (const AnimKey& k : r.positionKeys) {
      AppendFormatC(text, "\t\t%4.4f: %4.4f \t%4.4f \t%4.4f\n", D(k.time), D(k.position.x),
                    D(k.position.y), D(k.position.z));
    }
    AppendFormatC(text, "\n");
    AppendFormatC(text, "\tRot Animation Data Count : %d\n",
                  static_cast<int>(r.rotationKeys.size()));
    for (const AnimKey& k : r.rotationKeys) {
      // Axis first, angle in radians last. Each line is the change since the previous sample, not
      // an absolute rotation: two lines of 0.1 about one axis turn the bone by 0.2.
      AppendFormatC(text, "\t\t%4.4f: %4.4f \t%4.4f \t%4.4f \t%4.4f\n", D(k.time), D(k.rotation.x),
                    D(k.rotation.y), D(k.rotation.z), D(k.rotation.w));
    }
    AppendFormatC(text, "\n");
  }
  if (!dumpFile_.Write(text)) Fail("cannot write the dump file");
}

}  // namespace tervalo::exporters
