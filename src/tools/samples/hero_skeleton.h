// The sample hero's Biped skeleton in the modelling host's terms: 22 bones named as the host
// names them, each with its bind-pose world matrix (host axes: z up, the figure faces -y, its
// left side is +x; lengths in scene units, the figure about 1.86 tall with its feet on z = 0).
#pragma once

#include <string>
#include <vector>

#include "platform/modelhost/matrix3.h"
#include "platform/modelhost/point3.h"

namespace tervalo::samples {

struct HeroBone {
  std::string name;              // "Bip01", "Bip01 Pelvis", ... "Bip01 R Toe0"
  int parent = -1;               // index of an earlier bone, -1 under the scene root
  modelhost::Point3 head;        // the joint, world position at the bind pose
  modelhost::Point3 tail;        // where the bone ends (its child's joint or its tip)
  modelhost::Matrix3 bindWorld;  // rotation rows: local x along the bone; translation = head
};

class HeroSkeleton {
 public:
  HeroSkeleton();
  const std::vector<HeroBone>& bones() const { return bones_; }
  // The index of the bone with exactly that name; -1 when there is none.
  int Find(const std::string& name) const;
  // Find() for a name that must exist (the tables of this generator).
  int Index(const std::string& name) const;

 private:
  std::vector<HeroBone> bones_;
};

// The bind matrix of a bone from head to tail: local x along the bone, local z the part of
// hint perpendicular to it, y completing a right-handed frame; translation head.
modelhost::Matrix3 BoneFrame(const modelhost::Point3& head, const modelhost::Point3& tail,
                             const modelhost::Point3& hint);

}  // namespace tervalo::samples
