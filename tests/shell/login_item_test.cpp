/*
 * Checks the "toggleLogin:" action in two ways. First, a fake login service shows that status 1
 * leads to unregister and every other status leads to register, and that failures show a toast and
 * keep the old check mark. Second, a real AutostartLoginItem writes and removes a desktop entry
 * under the test's HOME, honours XDG_CONFIG_HOME, treats a hidden entry as off and reports a
 * failed write. Two text helpers are also checked directly: desktop_entry_hidden and
 * quote_exec_argument.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/xdg/autostart_login_item.h"
#include "shell_fixture.h"
#include "support/files.h"

namespace kv {
namespace {

class LoginItem : public testing::ShellFixture {
 protected:
  // Gives -1 when the "Open at Login" item is missing, so a missing item never passes as checked
  // (1) or unchecked (0).
  int check_mark() {
    const MenuItem* m = testing::find_item(menu(), "Open at Login");
    return m ? m->state : -1;
  }
};

TEST_F(LoginItem, ToggleRegistersUnlessEnabledAndRebuildsFromTheStatusAfterwards) {
  struct Case {
    int status;
    std::optional<std::string> failure;
    const char* call;
    int check_mark;
    const char* toast;
  };
  // After a failure, the check mark shows the status from before the call. An empty failure text
  // is shown as "Unknown error".
  const Case cases[] = {
      {0, std::nullopt, "register", 1, ""},
      {1, std::nullopt, "unregister", 0, ""},
      // Requires approval, or not found: registered again.
      {2, std::nullopt, "register", 1, ""},
      {3, std::nullopt, "register", 1, ""},
      {0, "Permission denied", "register", 0, "Couldn't change login item: Permission denied"},
      {1, "Device or resource busy", "unregister", 1, "Couldn't change login item: Device or resource busy"},
      {0, "", "register", 0, "Couldn't change login item: Unknown error"},
  };
  // The menu is rebuilt once per toggle, even when the toggle fails, so the count of menus set
  // grows by exactly one per case.
  int menus = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.toast);
    hide_toast();
    p.login.current = k.status;
    p.login.fail_with = k.failure;
    p.login.calls.clear();
    delegate.perform_action("toggleLogin:", nullptr);
    EXPECT_EQ(p.login.calls, std::vector<std::string>{k.call});
    EXPECT_EQ(toast(), k.toast);
    EXPECT_EQ(item().menus_set, ++menus);
    EXPECT_EQ(check_mark(), k.check_mark);
  }
}

// The real autostart entry in the test's HOME.
class AutostartEntry : public LoginItem {
 protected:
  // The base SetUp runs first so the test's HOME exists. The service scope is declared after the
  // login item, so it is destroyed first and never points at a destroyed item.
  void SetUp() override {
    LoginItem::SetUp();
    login.emplace("/opt/kestrovin/bin/kestrovin");
    installed.emplace(&*login);
  }
  std::string entry() const { return home.string() + "/.config/autostart/kestrovin.desktop"; }
  std::optional<AutostartLoginItem> login;
  std::optional<Service<LoginItemService>::Scoped> installed;
};

TEST_F(AutostartEntry, OnWritesTheEntryAndOffRemovesIt) {
  // No entry file exists yet, and that reads as status 0.
  EXPECT_EQ(login->status(), 0);
  delegate.perform_action("toggleLogin:", nullptr);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(check_mark(), 1);
  EXPECT_EQ(testing::read_file(entry()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Kestrovin\n"
            "Comment=Screenshot utility in the status bar\n"
            "Exec=\"/opt/kestrovin/bin/kestrovin\"\n"
            "Terminal=false\n");
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / ".config/autostart"),
                          std::filesystem::directory_iterator()),
            1);

  // The second toggle removes the file. menus_set is 2 because each toggle rebuilt the menu once.
  delegate.perform_action("toggleLogin:", nullptr);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(check_mark(), 0);
  EXPECT_FALSE(std::filesystem::exists(entry()));
  EXPECT_EQ(item().menus_set, 2);
}

// The autostart folder is the one in XDG_CONFIG_HOME when that is set,
// made with its missing parents, the configuration folder private.
TEST_F(AutostartEntry, LivesInTheConfigurationFolder) {
  // This nested folder does not exist yet, so turning the item on must create it with its parents.
  const std::filesystem::path config = home / "elsewhere/conf";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  delegate.perform_action("toggleLogin:", nullptr);
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(check_mark(), 1);
  EXPECT_NE(testing::read_file((config / "autostart/kestrovin.desktop").string()).find("Exec="), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(entry()));
  delegate.perform_action("toggleLogin:", nullptr);
  EXPECT_FALSE(std::filesystem::exists(config / "autostart/kestrovin.desktop"));
  EXPECT_EQ(check_mark(), 0);
}

TEST_F(AutostartEntry, AHiddenEntryCountsAsOffAndIsReplacedWhenSwitchedOn) {
  std::filesystem::create_directories(home / ".config/autostart");
  // "Hidden = true" has blanks around the equals sign, and it still counts as hidden, so the
  // status reads 0.
  std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nExec=other\nHidden = true\n";
  EXPECT_EQ(login->status(), 0);
  delegate.perform_action("toggleLogin:", nullptr);
  EXPECT_EQ(login->status(), 1);
  EXPECT_EQ(check_mark(), 1);
  EXPECT_EQ(testing::read_file(entry()).find("Hidden"), std::string::npos);
}

TEST_F(AutostartEntry, AFailedWriteShowsTheSystemErrorAndTheMenuShowsOff) {
  // A regular file where the autostart folder should be fails for root too.
  std::filesystem::create_directories(home / ".config");
  // A plain file blocks the folder from being created. The toast carries the system's error text,
  // and the file is left as it was.
  std::ofstream(home / ".config/autostart") << "not a folder";
  delegate.perform_action("toggleLogin:", nullptr);
  EXPECT_EQ(toast(), "Couldn't change login item: Not a directory");
  EXPECT_EQ(check_mark(), 0);
  EXPECT_EQ(item().menus_set, 1);
  EXPECT_EQ(testing::read_file((home / ".config/autostart").string()), "not a folder");
}

TEST(AutostartText, HiddenIsReadFromTheDesktopEntryGroupOnly) {
  struct Case {
    const char* text;
    bool hidden;
  };
  // Only the exact lowercase value true counts, with the key and value trimmed of blanks and CR.
  // The key must sit inside the [Desktop Entry] group: comments, other groups, keys before the
  // header and X-Hidden are ignored, and empty text is not hidden.
  const Case cases[] = {
      {"[Desktop Entry]\nHidden=true\n", true},
      {"[Desktop Entry]\n  Hidden =  true \r\n", true},
      {"[Desktop Entry]\nHidden=false\n", false},
      {"[Desktop Entry]\nHidden=True\n", false},
      {"[Desktop Entry]\n# Hidden=true\n", false},
      {"[Desktop Action x]\nHidden=true\n", false},
      {"Hidden=true\n[Desktop Entry]\n", false},
      {"[Desktop Entry]\nX-Hidden=true\nHidden=true", true},
      {"", false},
  };
  for (const Case& k : cases) EXPECT_EQ(desktop_entry_hidden(k.text), k.hidden) << k.text;
}

TEST(AutostartText, ExecQuotesEveryCharacterThatCouldChangeTheCommand) {
  struct Case {
    const char* path;
    const char* exec;
  };
  // The Exec value is unescaped as a string first (\\ \n), then as a
  // quoted argument (\" \` \$ \\), and %% is a literal %.
  const Case cases[] = {
      {"/usr/bin/kestrovin", R"x("/usr/bin/kestrovin")x"},
      {"/opt/My Apps/kestrovin", R"x("/opt/My Apps/kestrovin")x"},
      {"/x/a\"b", R"x("/x/a\\"b")x"},
      {"/x/$(reboot)", R"x("/x/\\$(reboot)")x"},
      {"/x/`id`", R"x("/x/\\`id\\`")x"},
      {"/x/a\\b", R"x("/x/a\\\\b")x"},
      {"/x/100%/%f", R"x("/x/100%%/%%f")x"},
      {"/x/a;b|c&d'e", R"x("/x/a;b|c&d'e")x"},
      {"/x/line\nbreak\ttab", R"x("/x/line\nbreak\ttab")x"},
  };
  // Each path is wrapped in double quotes. In the expected text, quote, backtick and dollar are
  // escaped, a backslash is doubled, and % becomes %%. Shell characters such as ; | & ' are left
  // as they are.
  for (const Case& k : cases) EXPECT_EQ(quote_exec_argument(k.path), k.exec) << k.path;
}

}  // namespace
}  // namespace kv
