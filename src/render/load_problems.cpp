/*
 * Collects the problem lines of one load at a time and publishes them as a list with a revision
 * number. Begin opens a batch, the adding methods fill pending_ through Add, and End moves or
 * appends the batch to entries_; outside that bracket additions are dropped. The free functions
 * only word texture messages and record nothing.
 */
#include "render/load_problems.h"

#include <cmath>
#include <utility>

#include "charfile/file_io.h"

namespace tervalo {

void LoadProblems::Begin(const std::string& file) {
  file_ = file;
  pending_.clear();
  gathering_ = true;
}

void LoadProblems::End(bool replace) {
  if (!gathering_) return;
  gathering_ = false;
  if (replace) {
    entries_ = std::move(pending_);
    // Set and not summed: lines counted before this are no longer in the list. An empty batch
    // still raises the revision, so a load without problems clears an older list.
    added_ = static_cast<int>(entries_.size());
    ++revision_;
  } else if (!pending_.empty()) {
    added_ += static_cast<int>(pending_.size());
    entries_.insert(entries_.end(), pending_.begin(), pending_.end());
    ++revision_;
  }
  pending_.clear();
}

void LoadProblems::Add(std::string text) {
  if (!gathering_) return;
  for (char& ch : text) {
    if (ch == '\n' || ch == '\r') ch = ' ';
  }
  pending_.push_back({file_, std::move(text)});
}

void LoadProblems::AddReasons(const Reasons& reasons) {
  for (const Reason& reason : reasons.messages) Add(reason.text);
}

// Records at most one line per call, quoting the first offending vertex. Links of 0.5 and 0.4 sum
// to 0.9, outside the tolerance of 0.001; a vertex without links sums to 0 and counts too.
void LoadProblems::CheckWeights(const char* objectName, const std::vector<VertexWeights>& weights) {
  if (!gathering_) return;
  int off = 0;
  std::size_t first = 0;
  float firstSum = 0.0f;
  for (std::size_t v = 0; v < weights.size(); ++v) {
    float sum = 0.0f;
    for (const BoneWeight& link : weights[v].links) sum += link.weight;
    // NaN fails the comparison and counts as off too.
    if (!(std::fabs(sum - 1.0f) <= kWeightSumTolerance)) {
      if (off++ == 0) {
        first = v;
        firstSum = sum;
      }
    }
  }
  if (off == 0) return;
  Add(FormatC("%s: the weights of %d of %zu vertices do not sum to 1 (vertex %zu: %g)",
              objectName, off, weights.size(), first, static_cast<double>(firstSum)));
}

int LoadProblems::TakeAdded() { return std::exchange(added_, 0); }

std::string MissingTextureProblem(const std::string& name, const std::string& path) {
  return FormatC("texture %s not found (looked for %s)", name.c_str(), path.c_str());
}

std::string UnreadableTextureProblem(const std::string& name, const std::string& path) {
  return FormatC("texture %s could not be read (%s)", name.c_str(), path.c_str());
}

std::string TextureKindProblem(const std::string& name, const char* extension) {
  return FormatC("texture %s: a %s map cannot be read, only BMP and TGA", name.c_str(), extension);
}

}  // namespace tervalo
