// The configuration folder and the desktop's named user folders, read from
// user-dirs.dirs as the desktop writes it (never run as a script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/xdg_folders.h"
#include "support/files.h"
#include "selftest/temp_folder.h"
#include "support/scoped_home.h"

namespace kv {
namespace {

// Each case reads the key XDG_DESKTOP_DIR with the given HOME. A line counts only when its value
// is one double-quoted string that starts with $HOME (then a slash or the end) or with a slash.
// Blanks and a comment may follow the closing quote, but any other text there rejects the line. A
// line is also rejected if it names a longer key or holds a NUL byte.
TEST(UserDirsFile, EachLineInTheDesktopsFormAndNothingElse) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> desktop;  // what XDG_DESKTOP_DIR gives with HOME /home/ann
  } cases[] = {
      {"as xdg-user-dirs writes it",
       "# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/ann/Schreibtisch"},
      {"a localised name", "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n", "/home/ann/Рабочий стол"},
      {"an absolute path", "XDG_DESKTOP_DIR=\"/srv/desk/ann\"\n", "/srv/desk/ann"},
      {"the home folder itself", "XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/ann"},
      {"$HOME alone", "XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/ann"},
      {"a trailing slash", "XDG_DESKTOP_DIR=\"$HOME/Desk/\"\n", "/home/ann/Desk"},
      {"blanks, a comment after, CRLF", "  XDG_DESKTOP_DIR = \"$HOME/Desk\"  # mine\r\n", "/home/ann/Desk"},
      {"backslashes take the next byte", "XDG_DESKTOP_DIR=\"$HOME/My \\\"Shots\\\" \\\\ \\$x\"\n",
       "/home/ann/My \"Shots\" \\ $x"},
      {"the last line counts", "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", "/home/ann/B"},
      {"no newline at the end", "XDG_DESKTOP_DIR=\"$HOME/Desk\"", "/home/ann/Desk"},
      // Garbled lines are skipped; an earlier good one stays.
      {"a garbled line after a good one", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DESKTOP_DIR=\"$HOME/Oops\n",
       "/home/ann/Desk"},
      {"no closing quote", "XDG_DESKTOP_DIR=\"$HOME/Desk\n", std::nullopt},
      {"no quotes", "XDG_DESKTOP_DIR=$HOME/Desk\n", std::nullopt},
      {"single quotes", "XDG_DESKTOP_DIR='$HOME/Desk'\n", std::nullopt},
      {"a relative path", "XDG_DESKTOP_DIR=\"Desk\"\n", std::nullopt},
      {"another variable", "XDG_DESKTOP_DIR=\"$HOMEDIR/Desk\"\n", std::nullopt},
      {"empty", "XDG_DESKTOP_DIR=\"\"\n", std::nullopt},
      {"more after the quote", "XDG_DESKTOP_DIR=\"$HOME/Desk\"top\n", std::nullopt},
      {"a command after the quote", "XDG_DESKTOP_DIR=\"$HOME/Desk\"; rm -rf x\n", std::nullopt},
      {"a longer key", "XDG_DESKTOP_DIR_OLD=\"$HOME/Old\"\n", std::nullopt},
      {"another key", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", std::nullopt},
      {"commented out", "# XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", std::nullopt},
      {"a NUL byte", std::string("XDG_DESKTOP_DIR=\"$HOME/De\0sk\"\n", 30), std::nullopt},
      {"not text at all", "\x89PNG\r\n\x1a\n\0\0\0", std::nullopt},
  };
  for (const Case& c : cases) {
    // The case name labels any failure, since several texts hold quotes, control bytes or
    // non-ASCII bytes that print poorly.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(user_folder_in(c.text, "XDG_DESKTOP_DIR", "/home/ann"), c.desktop);
  }
  // A HOME with a slash at its end gets no second one.
  EXPECT_EQ(user_folder_in("XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", "XDG_DESKTOP_DIR", "/home/ann/"), "/home/ann/Desk");
}

// Gives each test a fresh temporary folder as HOME; saved_ is a member, so it is constructed
// before SetUp changes HOME.
class UserFolders : public testing::TempFolder {
 protected:
  void SetUp() override {
    // home_ is taken from dir, so the base SetUp has to run first.
    TempFolder::SetUp();
    home_ = dir.string();
    setenv("HOME", home_.c_str(), 1);
  }
  testing::ScopedHome saved_;
  std::string home_;
};

// Without a user-dirs.dirs file, each named folder is that name under HOME, and the configuration
// folder is HOME/.config.
TEST_F(UserFolders, NamedInTheConfigurationFoldersFileElseInTheHomeFolder) {
  EXPECT_EQ(config_home(), home_ + "/.config");
  EXPECT_EQ(user_folder("Desktop"), home_ + "/Desktop") << "no file";
  EXPECT_EQ(user_folder("Pictures"), home_ + "/Pictures");

  testing::write_file(home_ + "/.config/user-dirs.dirs",
                      "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_PICTURES_DIR=\"$HOME/Images\"\n");
  // Once the file names the folders, their paths come from it, with $HOME expanded to the private
  // HOME.
  EXPECT_EQ(user_folder("Desktop"), home_ + "/Bureau");
  EXPECT_EQ(user_folder("Pictures"), home_ + "/Images");

  // The file of XDG_CONFIG_HOME, when that is an absolute path.
  const std::string config = home_ + "/conf";
  testing::write_file(config + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/pics\"\n");
  // An absolute XDG_CONFIG_HOME moves both the configuration folder and the file read. A key that
  // is missing there falls back to HOME/Desktop, not to the file under .config. The relative value
  // conf set below is ignored, so both go back to HOME/.config.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(config_home(), config);
  EXPECT_EQ(user_folder("Pictures"), "/srv/pics");
  EXPECT_EQ(user_folder("Desktop"), home_ + "/Desktop") << "not in that file";
  setenv("XDG_CONFIG_HOME", "conf", 1);
  EXPECT_EQ(config_home(), home_ + "/.config");
  EXPECT_EQ(user_folder("Pictures"), home_ + "/Images");
  // Unset so the steps below read the file under HOME/.config again.
  unsetenv("XDG_CONFIG_HOME");

  // A file that is too large, or no regular file, is not read.
  testing::write_file(home_ + "/.config/user-dirs.dirs",
                      "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n" + std::string(kMaxUserDirsFileBytes, '#'));
  // The file is longer than kMaxUserDirsFileBytes by the length of its first line, so none of it
  // is read and Bureau is not used.
  EXPECT_EQ(user_folder("Desktop"), home_ + "/Desktop");
  std::filesystem::remove(home_ + "/.config/user-dirs.dirs");
  // A directory in the file's place is not a regular file, so it too is skipped.
  std::filesystem::create_directory(home_ + "/.config/user-dirs.dirs");
  EXPECT_EQ(user_folder("Desktop"), home_ + "/Desktop");
}

}  // namespace
}  // namespace kv
