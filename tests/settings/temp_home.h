// A fresh, empty HOME for one test, and a settings slot that is not loaded.
// HOME and the working folder are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_testing.h"
#include "support/scoped_home.h"

namespace kv::testing {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "kv-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    home_ = templ;
    setenv("HOME", home_.c_str(), 1);
    reset_settings_for_testing();
  }
  void TearDown() override {
    reset_settings_for_testing();
    std::error_code ec;
    // Put back write permission wherever a test took it away.
    for (auto& e : std::filesystem::recursive_directory_iterator(home_, ec))
      if (e.is_directory() && !e.is_symlink())
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(home_, ec);
  }

  std::string folder() const { return home_ + "/Library/Application Support/Kestrovin"; }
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
  ScopedHome saved_home_;
};

}  // namespace kv::testing
