#include "charfile/revision_one.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "charfile/bind_matrices.h"
#include "charfile/motion_tracks.h"

namespace tervalo {

MaterialRecord Revision1Material() {
  MaterialRecord m;
  m.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  m.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  return m;
}

bool ConvertTceToRevision1(const TceDocument& in, TceDocument* out, std::string* error) {
  if (in.revision != kTceRevision21) {
    *error = "the character is not of revision 2.1";
    return false;
  }
  TceDocument doc = in;
  doc.revision = kTceRevision1;
  doc.title.clear();
  doc.frameSpeed = in.frameRate;
  doc.frameRate = 0;
  doc.trailingBytes = 0;
  for (TceObjectRecord& o : doc.objects) o.material = Revision1Material();
  *out = std::move(doc);
  return true;
}

bool ConvertTaeToVersion1(const TaeDocument& in, TaeDocument* out, std::string* error) {
  if (in.version != kTaeVersion21) {
    *error = "the animation is not of version 2.1";
    return false;
  }
  std::vector<BindMatrices> binds;
  binds.reserve(in.objects.size());
  std::unordered_map<std::string_view, std::size_t> byName;
  for (std::size_t i = 0; i < in.objects.size(); ++i) {
    binds.push_back(DeriveBindMatrices(in.objects[i].matrix));
    byName.emplace(in.objects[i].name, i);
  }

  TaeDocument doc;
  doc.version = kTaeVersion1;
  doc.title.clear();
  doc.firstFrame = in.firstFrame;
  doc.lastFrame = in.lastFrame;
  doc.frameSpeed = in.frameSpeed;
  doc.ticksPerFrame = in.ticksPerFrame;
  for (std::size_t i = 0; i < in.objects.size(); ++i) {
    const TaeObjectRecord& o = in.objects[i];
    // The parent id is the character's object id, not an index into this file's entries: the
    // parent is the entry of that name. Local tracks need its bind, so a parent the file lacks
    // cannot be converted without the character.
    const BindMatrices* parent = nullptr;
    if (o.parentId != -1) {
      const auto found = byName.find(o.parentName);
      if (found == byName.end()) {
        *error = "entry " + std::to_string(i) + " \"" + o.name + "\": its parent \"" +
                 o.parentName + "\" is not in the file";
        return false;
      }
      parent = &binds[found->second];
    }
    const Matrix4 local = BindLocal(binds[i].world, parent != nullptr ? &parent->inverse : nullptr);
    TaeObjectRecord r;
    r.id = o.id;
    r.name = o.name;
    r.parentId = o.parentId;
    r.parentName = o.parentName;
    r.matrix = o.matrix;
    r.material = Revision1Material();
    r.positionKeys = LocalPositionTrack(o.positionKeys, local,
                                        parent != nullptr ? &parent->scaleOffset : nullptr);
    // The revision-1 file stores zeros in the unused half of a rotation key.
    std::vector<AnimKey> rotations = o.rotationKeys;
    for (AnimKey& key : rotations) key.position = Vector3{};
    r.rotationKeys = LocalRotationTrack(std::move(rotations), local);
    doc.objects.push_back(std::move(r));
  }
  *out = std::move(doc);
  return true;
}

}  // namespace tervalo
