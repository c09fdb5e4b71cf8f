/*
 * Turns a save outcome into the message shown to the user, or none for a cancelled save.
 */
#include "image/save_outcome.h"

#include "base/text.h"
#include "image/file_names.h"

namespace kv {

std::optional<std::string> save_outcome_message(const SaveOutcome& outcome) {
  switch (outcome.kind) {
    case SaveOutcome::Kind::saved:
      // A path without a file name gives the bare "Saved " prefix.
      return "Saved " + utf8_lossy(path_file_name(outcome.text).value_or(""));
    case SaveOutcome::Kind::failed:
      return "Couldn't save: " + outcome.text;
    case SaveOutcome::Kind::cancelled:
      break;
  }
  return std::nullopt;
}

}  // namespace kv
