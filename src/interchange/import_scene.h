// The mapping of imported records onto host scenes (docs/scene-format.md, docs/import.md): one
// scene of the character (its bones as Biped nodes with their bind matrices, its meshes with
// Physique), one scene per motion (the bones with a key a frame), and the textures to write
// beside them.
#pragma once

#include <string>
#include <vector>

#include "interchange/import_model.h"

namespace tervalo::interchange {

struct SceneSettings {
  double scale = 1.0;   // host units a metre (--scale); > 0
  double height = 0.0;  // > 0: the bind pose is fitted to this many units tall (--height)
  bool keepWeights = false;
  bool noSplit = false;
  bool noPad = false;
};

// Lead-in and lead-out frames the motion tool leaves out at each end of a motion.
inline constexpr int kMotionPadFrames = 4;
// Keys a bone's track holds in one motion.
inline constexpr int kMotionKeyLimit = 256;
// Vertices one TCE object holds (16-bit indices).
inline constexpr int kObjectVertexLimit = 65536;

struct SceneText {
  std::string fileName;  // "Fox.scene.json"
  std::string text;      // the JSON document
};

struct TextureOut {
  std::string fileName;  // "Fox_fox_texture.tga": one dot, three letters after it
  const ImportImage* image = nullptr;  // owned by the source
};

struct MotionSummary {
  std::string name;  // the motion's name, the .tae file's stem
  std::string from;  // the input file it came from
  int frames = 0;    // frames of the clip in this motion, lead-in and lead-out not counted
  int rangeEnd = 0;  // last frame of the motion's range
};

struct ScenePlan {
  std::string name;  // the character's name: the stem of NAME.tce
  SceneText character;
  std::vector<SceneText> motions;  // one per MotionSummary, same order
  std::vector<MotionSummary> motionSummaries;
  std::vector<TextureOut> textures;
  int bones = 0;
  int meshObjects = 0;
  int vertices = 0;
  int maxWeightsPerVertex = 0;
  double height = 0.0;  // the character's bind height in host units
  std::vector<std::string> notices;
};

// The bone name a joint gets: "Node_N" for an unnamed node, cleaned as the plug-ins clean node
// names, "Bip01 " in front unless it begins with "Bip".
std::string BoneNameFor(const std::string& sourceName, int sourceIndex);
// A clip or file name as a file stem: letters, digits, '-' and '_' kept, the rest '_'.
std::string FileStemFor(const std::string& name);

// Maps the character source (the first input) and the motion-only sources onto host scenes.
// The plan points into the sources, which must outlive it. False with a reason naming the file
// and the element on any fault (nothing is written by this).
bool PlanScenes(const ImportSource& character, const std::vector<const ImportSource*>& motions,
                const SceneSettings& settings, ScenePlan* plan, std::string* error);

}  // namespace tervalo::interchange
