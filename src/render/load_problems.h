// The notices of the loads behind what a program shows, for its Problems panel: the loaders'
// messages (the boxes they gave stay as they are) and what the texture loaders and the weight
// check find without a box. Plain C++; the Qt fronts list it.
#pragma once

#include <string>
#include <vector>

#include "charfile/records.h"
#include "platform/reasons.h"
#include "platform/ui/load_problem.h"

namespace tervalo {

// A vertex's weights count as summing to 1 within this much.
inline constexpr float kWeightSumTolerance = 1e-3f;

class LoadProblems {
 public:
  // Starts gathering the problems of loading file (a path). Add outside Begin … End records
  // nothing, so a texture reload after a resize adds no lines.
  void Begin(const std::string& file);
  // Ends the load: replace (an accepted character) makes what it gathered the whole list, the
  // character's file describing what is shown now; otherwise it is added to the list.
  void End(bool replace);
  bool gathering() const { return gathering_; }

  // A line for the file being loaded; text is UTF-8, newlines become spaces.
  void Add(std::string text);
  // Every message of reasons, in order.
  void AddReasons(const Reasons& reasons);
  // One line per object whose vertices' weights do not sum to 1 (within kWeightSumTolerance);
  // objectName names the object, weights is one entry per vertex (none when not skinned).
  void CheckWeights(const char* objectName, const std::vector<VertexWeights>& weights);

  const std::vector<LoadProblem>& entries() const { return entries_; }
  // Changes with every change of entries, so a front redraws its list only when needed.
  int revision() const { return revision_; }
  // The lines added to the list since the last call.
  int TakeAdded();

 private:
  std::vector<LoadProblem> entries_;
  std::vector<LoadProblem> pending_;
  std::string file_;
  bool gathering_ = false;
  int revision_ = 0;
  int added_ = 0;
};

// The texture loaders' lines. name is the texture's bare file name, path where it was looked
// for, extension its kind (".jpg").
std::string MissingTextureProblem(const std::string& name, const std::string& path);
std::string UnreadableTextureProblem(const std::string& name, const std::string& path);
std::string TextureKindProblem(const std::string& name, const char* extension);

}  // namespace tervalo
