#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/status_menu.h"
#include "settings/settings_testing.h"
#include "support/fake_platform.h"
#include "update/updater_slot.h"
#include "support/menu_helpers.h"

namespace kv {
namespace {

// What the stand-in plugin saw (its own record, in test_updater_plugin.c).
struct TestUpdaterState {
  int created;
  int start_updater;
  int checks;
  int gentle_reminders;
  int handle_scheduled;
  const void* delegate;
};

const std::string kPlugins = KV_TEST_PLUGINS;

TestUpdaterState* plugin_state(const std::string& variant) {
  const std::string path = kPlugins + "/" + variant + "/" + kUpdaterPluginName;
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  auto fn = reinterpret_cast<TestUpdaterState* (*)()>(dlsym(lib, "test_updater_plugin_state"));
  dlclose(lib);  // drops the reference NOLOAD took
  return fn ? fn() : nullptr;
}

bool has_update_item() {
  testing::NullMenuTarget target;
  return testing::find_item(*make_status_menu(&target), "Check for Updates\u2026") != nullptr;
}

class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_updater_for_testing();
    set_settings_for_testing(Settings{});
  }
  void TearDown() override {
    reset_updater_for_testing();
    reset_settings_for_testing();
  }
  testing::FakePlatform platform;
};

TEST_F(Updater, APluginInThePrivateFolderGivesTheMenuItemAndAnswersItsQuestions) {
  load_updater_from(kPlugins + "/ok");
  ASSERT_TRUE(updater_loaded());
  EXPECT_TRUE(has_update_item());
  TestUpdaterState* state = plugin_state("ok");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->created, 1);
  EXPECT_EQ(state->start_updater, 1);
  EXPECT_EQ(state->checks, 0);

  check_for_updates();
  EXPECT_EQ(state->checks, 1);
  EXPECT_EQ(state->gentle_reminders, 1);
  EXPECT_EQ(state->handle_scheduled, 1);
  // The plugin told "will show" once with NO and once with YES.
  EXPECT_EQ(platform.app.activations, 1);
}

TEST_F(Updater, EveryFailureLeavesNoUpdaterNoItemAndNoMessage) {
  const std::string junk = (std::filesystem::temp_directory_path() / ("kv-updater-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(junk);
  std::ofstream(junk + "/" + kUpdaterPluginName) << "not a shared library";
  for (const std::string& folder : {kPlugins + "/absent", kPlugins + "/old_abi", kPlugins + "/no_controller", junk,
                                    std::string(), std::string("relative/folder")}) {
    SCOPED_TRACE(folder);
    load_updater_from(folder);
    EXPECT_FALSE(updater_loaded());
    EXPECT_FALSE(has_update_item());
    check_for_updates();  // nothing to ask
  }
  std::filesystem::remove_all(junk);
  // The one that failed to make its controller was asked once, to start
  // at once.
  TestUpdaterState* state = plugin_state("no_controller");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->created, 1);
  EXPECT_EQ(state->start_updater, 1);
  EXPECT_EQ(state->checks, 0);
  EXPECT_EQ(platform.app.activations, 0);
}

TEST_F(Updater, ThePrivateFolderIsFoundFromTheExecutablesFolderAsTheInstallLaysThemOut) {
  // This test program stands where the install puts kestrovin-app:
  // <prefix>/libexec/kestrovin/update_tests, so <prefix> is three levels up.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path prefix = exe.parent_path().parent_path().parent_path();
  EXPECT_EQ(private_library_folder(), (prefix / KV_INSTALL_PLUGIN_DIR).string());
  load_updater();  // no plugin there
  EXPECT_FALSE(updater_loaded());
}

}  // namespace
}  // namespace kv
