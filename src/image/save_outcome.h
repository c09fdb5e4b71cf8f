// How saving a finished image ended, and the message that tells the user.
#pragma once

#include <optional>
#include <string>

namespace kv {

struct SaveOutcome {
  enum class Kind { saved, failed, cancelled };
  Kind kind = Kind::cancelled;
  std::string text;  // saved: the written file's path; failed: the message

  static SaveOutcome saved(std::string path) { return {Kind::saved, std::move(path)}; }
  static SaveOutcome failed(std::string message) { return {Kind::failed, std::move(message)}; }
  static SaveOutcome cancelled() { return {}; }
  friend bool operator==(const SaveOutcome&, const SaveOutcome&) = default;
};

// The toast for an outcome: "Saved {}" with the file name of the path
// (lossy UTF-8, empty when the path has none), "Couldn't save: {}" with
// the message; none when cancelled.
std::optional<std::string> save_outcome_message(const SaveOutcome& outcome);

}  // namespace kv
