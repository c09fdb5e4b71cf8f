// Where this desktop keeps a user's configuration and named folders: the
// XDG base directory and user folder rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The user's configuration folder: XDG_CONFIG_HOME when it is an absolute
// path, else the home folder joined with ".config" (a relative or empty
// XDG_CONFIG_HOME is ignored). Read afresh on every call.
std::string config_home();

// The largest user-dirs.dirs that is read; the file the desktop writes is a
// few hundred bytes.
constexpr size_t kMaxUserDirsFileBytes = 64 * 1024;

// The folder that `text` (the bytes of a user-dirs.dirs file) gives `key`
// ("XDG_DESKTOP_DIR"), with `home` standing for $HOME, or none. The file is
// read, never run: a line is `KEY="$HOME/name"` or `KEY="/absolute/path"`,
// blanks allowed around "=", a backslash taking the next byte literally,
// nothing but blanks or a comment after the closing quote. Lines in another
// form are skipped; of several lines for the key the last one counts. The
// folder has no "/" at its end (unless it is "/").
std::optional<std::string> user_folder_in(std::string_view text, std::string_view key, std::string_view home);

// A named user folder ("Desktop", "Pictures"): the one user-dirs.dirs in
// the configuration folder names for it (XDG_DESKTOP_DIR,
// XDG_PICTURES_DIR), localised names included, else the home folder joined
// with `name`. Bytes, read afresh on every call.
std::string user_folder(std::string_view name);

}  // namespace kv
