// The skeleton overlay shared by both programs: a line from every bone to its parent bone and a
// small cross at every joint, drawn over the character without the depth test in one colour that
// reads on the viewer's white and the motion tool's blue background.
#pragma once

#include <span>
#include <vector>

#include "charfile/records.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "platform/gfx/device.h"

namespace tervalo {

// Orange: dark enough on white, bright enough on blue.
inline constexpr float kSkeletonRed = 1.0f;
inline constexpr float kSkeletonGreen = 0.45f;
inline constexpr float kSkeletonBlue = 0.0f;
// A joint cross's half-size as a share of the character's bounding radius.
inline constexpr float kJointMarkerShare = 0.02f;

// True for the objects the overlay draws as bones: Biped bones and every object without a mesh.
bool IsSkeletonBone(const char* name, int vertexCount);

// The overlay as a line list (two vertices a line, format 0x112, normals +y): for every bone, in
// array order, a line from its origin to its parent's when the parent is a bone too, then three
// lines of ±markerSize along x, y and z through the origin. Origins are row 4 of currentWorld
// when posed, else of bindWorld. Empty without bones.
std::vector<MeshVertex> SkeletonLineList(std::span<const CharacterObject> objects, bool posed,
                                         float markerSize);
std::vector<MeshVertex> SkeletonLineList(std::span<const ToolObject> objects, bool posed,
                                         float markerSize);

// True when no object has a mesh to draw (a skeleton-only file): the programs then show the
// overlay whatever its toggle says.
bool HasNoMeshes(std::span<const CharacterObject> objects);
bool HasNoMeshes(std::span<const ToolObject> objects);

// Draws lines with the current world and view: no texture, the depth test off, an emissive-only
// material in the overlay colour; then the depth test, the material and the stage-0 texture as
// they were. Inside
// BeginScene / EndScene; nothing for an empty list.
void DrawSkeletonOverlay(IDirect3DDevice7& device, const std::vector<MeshVertex>& lines);

// SkeletonLineList with markers sized kJointMarkerShare of the character's bounding radius
// (CharacterBounds), drawn by DrawSkeletonOverlay. The points are the objects' own: the caller
// has set the world transform the character is drawn with.
void DrawCharacterSkeleton(IDirect3DDevice7& device, std::span<const CharacterObject> objects,
                           bool posed);
void DrawCharacterSkeleton(IDirect3DDevice7& device, std::span<const ToolObject> objects,
                           bool posed);

}  // namespace tervalo
