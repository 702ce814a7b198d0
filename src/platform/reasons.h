// What a load or a save has to tell the user, gathered by the code that reads and writes files
// and shown by the program that called it (ShowReasons in platform/ui/report.h). Each message is
// the whole text of one box, in the order the boxes come; an error is a refusal, a notice is
// what the user should know but is not a fault of the file's format.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tervalo {

enum class ReasonKind { kError, kNotice };

struct Reason {
  ReasonKind kind = ReasonKind::kError;
  std::string text;
  friend bool operator==(const Reason&, const Reason&) = default;
};

struct Reasons {
  std::vector<Reason> messages;  // in the order they are to be shown

  void Error(std::string text) { messages.push_back({ReasonKind::kError, std::move(text)}); }
  void Notice(std::string text) { messages.push_back({ReasonKind::kNotice, std::move(text)}); }
  bool Empty() const { return messages.empty(); }
};

// Adds to *reasons when it is not null: the loaders take a null pointer as "nobody asks".
inline void AddError(Reasons* reasons, std::string text) {
  if (reasons != nullptr) reasons->Error(std::move(text));
}
inline void AddNotice(Reasons* reasons, std::string text) {
  if (reasons != nullptr) reasons->Notice(std::move(text));
}

}  // namespace tervalo
