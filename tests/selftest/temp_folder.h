// A fresh, empty folder for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kv::testing {

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "kv-selftest-XXXXXX").string();
    // `mkdtemp` replaces the XXXXXX in place with a unique name and creates the folder; if it
    // fails, the test stops.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(dir, ec);
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // The names in the folder, sorted.
  std::vector<std::string> names(const std::string& sub = "") const {
    std::vector<std::string> out;
    std::error_code ec;
    // A missing sub folder sets `ec` and leaves the list empty instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(dir / sub, ec)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::filesystem::path dir;
};

}  // namespace kv::testing
