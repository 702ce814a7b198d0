// Class and super-class identifiers of the host's objects, and the constants the exporters test
// them against. Values named by the exporters' formats are fixed; the others are this host's own.
#pragma once

#include "platform/modelhost/host_types.h"

namespace tervalo::modelhost {

using SClass_ID = ULONG;

// A class identifier: two 32-bit parts compared together.
class Class_ID {
 public:
  constexpr Class_ID() = default;
  constexpr Class_ID(ULONG a, ULONG b) : a_(a), b_(b) {}
  constexpr ULONG PartA() const { return a_; }
  constexpr ULONG PartB() const { return b_; }
  friend constexpr bool operator==(const Class_ID&, const Class_ID&) = default;

 private:
  ULONG a_ = 0;
  ULONG b_ = 0;
};

// Super classes.
inline constexpr SClass_ID kGeomObjectSuperClassId = 0x10;      // geometric objects
inline constexpr SClass_ID kDerivedObjectSuperClassId = 2;      // objects carrying modifiers
inline constexpr SClass_ID kHelperObjectSuperClassId = 0x1040;  // dummies and other helpers
inline constexpr SClass_ID kModifierSuperClassId = 0x810;       // object-space modifiers
inline constexpr SClass_ID kTexmapSuperClassId = 0xC10;
inline constexpr SClass_ID kMaterialSuperClassId = 0xC00;
inline constexpr SClass_ID kSceneExportSuperClassId = 0xA20;  // scene-export plug-ins

// Classes.
inline constexpr Class_ID kTriObjectClassId{9, 0};              // triangle-mesh objects
inline constexpr Class_ID kTargetClassId{0x1020, 0};            // look-at targets
inline constexpr Class_ID kPhysiqueClassId{0x00100, 0};         // the Physique modifier
inline constexpr Class_ID kBipedObjectClassId{0x7E21, 0x3A5B};  // Biped bone geometry
inline constexpr Class_ID kDummyClassId{0x7E22, 0};             // dummy helpers
inline constexpr Class_ID kSolidObjectClassId{0x7E23, 0};       // geometry that makes no mesh
inline constexpr Class_ID kDerivedObjectClassId{0x7E24, 0};
inline constexpr Class_ID kStandardMaterialClassId{0x7E25, 0};
inline constexpr Class_ID kBitmapTexClassId{0x7E26, 0};      // bitmap textures
inline constexpr Class_ID kProceduralTexClassId{0x7E27, 0};  // maps without a bitmap
inline constexpr Class_ID kOtherModifierClassId{0x7E28, 0};  // any modifier but Physique

// Bit 0 of the options DoExport receives: export the selected nodes only.
inline constexpr DWORD SCENE_EXPORT_SELECTED = 1;

}  // namespace tervalo::modelhost
