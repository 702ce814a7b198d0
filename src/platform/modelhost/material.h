// Materials and texture maps of the host: a material's sub-map slots, a bitmap texture's file
// name, its UV transform and its bitmap parameter block (crop rectangle).
#pragma once

#include "platform/modelhost/class_id.h"
#include "platform/modelhost/host_types.h"
#include "platform/modelhost/matrix3.h"

namespace tervalo::modelhost {

// Parameters of a bitmap texture's parameter block: the crop rectangle in texture space.
inline constexpr int kBitmapParamClipU = 0;
inline constexpr int kBitmapParamClipV = 1;
inline constexpr int kBitmapParamClipW = 2;
inline constexpr int kBitmapParamClipH = 3;

class IParamBlock2 {
 public:
  virtual ~IParamBlock2() = default;
  // The float parameter id at time t; FALSE (v untouched) when the block has no such parameter.
  virtual BOOL GetValue(int id, TimeValue t, float& v) = 0;
};

class Texmap {
 public:
  virtual ~Texmap() = default;
  virtual Class_ID ClassID() = 0;
  SClass_ID SuperClassID() { return kTexmapSuperClassId; }
  // The matrix that maps texture vertices (u, v, 1) into map space: p * m, first two components.
  virtual void GetUVTransform(Matrix3& m) = 0;
  virtual int NumParamBlocks() = 0;
  virtual IParamBlock2* GetParamBlock(int i) = 0;
};

// A texture map that shows a bitmap file (class kBitmapTexClassId); parameter block 0 holds the
// crop rectangle.
class BitmapTex : public Texmap {
 public:
  // The bitmap's path as the artist chose it (any folder form), never null.
  virtual const TCHAR* GetMapName() = 0;
};

class Mtl {
 public:
  virtual ~Mtl() = default;
  virtual Class_ID ClassID() = 0;
  virtual const TCHAR* GetName() = 0;
  virtual int NumSubTexmaps() = 0;
  // Map slot i (diffuse, bump, ... in the host's slot order), null when the slot is empty.
  virtual Texmap* GetSubTexmap(int i) = 0;
};

}  // namespace tervalo::modelhost
