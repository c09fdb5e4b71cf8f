// A fresh, empty HOME for one test, and a settings slot that is not loaded.
// HOME and the working folder are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_testing.h"
#include "support/files.h"
#include "support/scoped_home.h"

namespace kv::testing {

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "kv-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    home_ = templ;
    cwd_ = std::filesystem::current_path();
    setenv("HOME", home_.c_str(), 1);
    reset_settings_for_testing();
  }
  void TearDown() override {
    reset_settings_for_testing();
    std::error_code ec;
    std::filesystem::current_path(cwd_, ec);
    // Put back write permission wherever a test took it away.
    for (auto& e : std::filesystem::recursive_directory_iterator(home_, ec))
      if (!e.is_symlink(ec) && e.is_directory(ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(home_, ec);
  }

  std::string folder() const { return home_ + "/.config/kestrovin"; }
  std::string file() const { return folder() + "/settings.toml"; }
  // Every name in the settings folder, sorted, joined by blanks.
  std::string folder_listing() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(folder(), ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  }

  std::string home_;
  std::filesystem::path cwd_;
  ScopedHome saved_home_;
};

}  // namespace kv::testing
