#include "platform/modelhost/decomp_affine.h"

namespace tervalo::modelhost {

void decomp_affine(const Matrix3& m, AffineParts* parts) {
  AffineParts p;
  p.t = m.GetTrans();
  p.f = AxesDeterminant(m) < 0.0f ? -1.0f : 1.0f;
  Point3 axes[3] = {m.GetRow(0) * p.f, m.GetRow(1) * p.f, m.GetRow(2) * p.f};
  // Gram-Schmidt in row order: the first axis keeps its direction, later ones lose the parts
  // that lean on earlier ones (shear), and each length is its scale factor.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < i; ++j) axes[i] -= DotProd(axes[i], axes[j]) * axes[j];
    const float length = axes[i].Length();
    p.k[i] = length;
    if (length > 0.0f) axes[i] /= length;
  }
  // A zero axis leaves no direction: rebuild it from the others so q stays a rotation.
  if (p.k[2] == 0.0f) axes[2] = Normalize(CrossProd(axes[0], axes[1]));
  p.q = Quat(Matrix3(axes[0], axes[1], axes[2], Point3()));
  *parts = p;
}

}  // namespace tervalo::modelhost
