/*
 * Checks how the icon of an application id is looked up in .desktop files across an ordered list
 * of folders, and how that list is built from HOME, XDG_DATA_HOME and XDG_DATA_DIRS. The fixture
 * makes a fresh temporary root holding a user folder and a system folder, passed in that order. It
 * removes the root after each test, so entries written by one test never reach another.
 */
#include "platform/xdg/desktop_entry_icon.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace kv {
namespace {

namespace fs = std::filesystem;

class DesktopEntryIcon : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, so the string's own buffer is passed and then kept as
  // the root.
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "kv-entries-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(t.data()));
    root_ = t;
    fs::create_directories(root_ + "/user");
    fs::create_directories(root_ + "/system");
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& file, const std::string& text) { std::ofstream(root_ + "/" + file) << text; }
  std::vector<std::string> folders() const { return {root_ + "/user", root_ + "/system"}; }

  std::string root_;
};

TEST_F(DesktopEntryIcon, TheEntryOfTheIdOrOfItsWindowClassNamesTheIcon) {
  // Only the Icon key of the [Desktop Entry] group counts: the commented line and the Icon of the
  // action group after it are skipped, and spaces around the key and value are trimmed.
  write("system/org.example.Viewer.desktop",
        "[Desktop Entry]\nName=Viewer\n# Icon=commented\nIcon = org.example.Viewer \n\n[Desktop Action New]\nIcon=other\n");
  write("user/org.example.Viewer.desktop", "[Desktop Entry]\nName=Mine\nIcon=/home/me/viewer.png\n");
  write("system/firefox-esr.desktop", "[Desktop Entry]\nStartupWMClass=Firefox-esr\nIcon=firefox-esr\n");
  write("system/editor.desktop", "[Desktop Entry]\nName=Editor\nIcon=accessories-text-editor\n");
  write("system/action-only.desktop", "[Desktop Action Open]\nIcon=wrong-group\n");
  write("system/empty-icon.desktop", "[Desktop Entry]\nIcon=\n");
  fs::create_directories(root_ + "/system/folder.desktop");
  struct Case {
    const char* id;
    std::optional<std::string> icon;
  } cases[] = {
      {"org.example.Viewer", "/home/me/viewer.png"},  // the user's own entry first
      {"Editor", "accessories-text-editor"},           // the id in lower case
      {"firefox-ESR", "firefox-esr"},                  // by window class
      {"action-only", std::nullopt},
      {"empty-icon", std::nullopt},
      {"folder", std::nullopt},
      {"unknown", std::nullopt},
      {"", std::nullopt},
      {"../system/editor", std::nullopt},
  };
  // An id that would lead out of the folders, an empty id, an entry with only an action group, and
  // a folder named like an entry all give no icon.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(desktop_entry_icon(c.id, folders()), c.icon);
  }
  // With the user's entry gone, the system entry of the same id answers.
  fs::remove(root_ + "/user/org.example.Viewer.desktop");
  EXPECT_EQ(desktop_entry_icon("org.example.Viewer", folders()), "org.example.Viewer");
  // A folder that does not exist is passed over.
  EXPECT_EQ(desktop_entry_icon("editor", {root_ + "/missing", root_ + "/system"}), "accessories-text-editor");
}

TEST(DesktopEntryFolders, TheUsersDataFolderThenTheSystemsAbsoluteOnes) {
  // Each value is copied into a string, since the setenv calls below may change what getenv
  // returned.
  const auto saved = [](const char* n) { const char* v = std::getenv(n); return v ? std::optional<std::string>(v) : std::nullopt; };
  const auto home = saved("HOME"), data_home = saved("XDG_DATA_HOME"), data_dirs = saved("XDG_DATA_DIRS");
  ::setenv("HOME", "/home/me", 1);
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_DATA_DIRS");
  EXPECT_EQ(desktop_entry_folders(), (std::vector<std::string>{"/home/me/.local/share/applications",
                                                               "/usr/local/share/applications",
                                                               "/usr/share/applications"}));
  ::setenv("XDG_DATA_HOME", "/data/me", 1);
  ::setenv("XDG_DATA_DIRS", "/opt/share:relative::/usr/share", 1);
  // Relative and empty entries of XDG_DATA_DIRS are dropped, and /usr/local/share appears only as
  // a default when the variable is unset.
  EXPECT_EQ(desktop_entry_folders(), (std::vector<std::string>{"/data/me/applications", "/opt/share/applications",
                                                               "/usr/share/applications"}));
  ::setenv("XDG_DATA_HOME", "relative", 1);
  // A relative XDG_DATA_HOME falls back to the folder under HOME.
  EXPECT_EQ(desktop_entry_folders().front(), "/home/me/.local/share/applications");
  // Restores the three variables as they were, unsetting those that were not set.
  for (auto [name, value] : {std::pair{"HOME", home}, {"XDG_DATA_HOME", data_home}, {"XDG_DATA_DIRS", data_dirs}})
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

}  // namespace
}  // namespace kv
