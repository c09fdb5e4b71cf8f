// Saving straight into the save folder: the folder is made, names never
// clash, and no file is ever overwritten, also when saves race.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "image/image_file.h"
#include "image/quick_save.h"
#include "output/image_codec.h"
#include "support/temp_home.h"

namespace kv {
namespace {

using namespace kv::testing;
namespace fs = std::filesystem;

// A 3 x 2 image whose first pixel carries a number, to tell files apart.
ImageRef numbered_image(uint32_t n) {
  return make_image(3, 2, [n](uint32_t x, uint32_t y) { return x + y == 0 ? 0xff000000u | n : 0xffffffffu; });
}
std::optional<uint32_t> number_in(const std::string& path) {
  const auto d = decode_png(read_file(path));
  if (!d) return std::nullopt;
  return uint32_t{d->bgra[0]} | uint32_t{d->bgra[1]} << 8 | uint32_t{d->bgra[2]} << 16;
}

class QuickSave : public TempHome {
 protected:
  void use_folder(const std::string& folder, const std::string& format = "png") {
    Settings s = default_settings();
    s.save_dir = folder;
    s.format = format;
    set_settings_for_testing(s);
  }
  std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(QuickSave, MakesTheFolderWithItsParentsAndUsesTheDefaultName) {
  struct Case {
    std::string format, extension;
    bool jpeg;
  } cases[] = {{"png", "png", false}, {"jpg", "jpg", true}, {"JPG", "png", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string folder = home_ + "/Shots/" + c.format + "/deep";
    use_folder(folder, c.format);
    const SaveOutcome out = quick_save_image(numbered_image(7));
    ASSERT_EQ(out.kind, SaveOutcome::Kind::saved) << out.text;
    const std::vector<std::string> names = names_in(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(out.text, folder + "/" + names[0]);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Screenshot \\d{4}-\\d\\d-\\d\\d at \\d\\d\\.\\d\\d\\.\\d\\d\\." + c.extension)))
        << names[0];
    EXPECT_EQ(is_jpeg(read_file(out.text)), c.jpeg);
    EXPECT_EQ(*save_outcome_message(out), "Saved " + names[0]);
  }
}

TEST_F(QuickSave, AFolderThatCannotBeMadeGivesTheSystemsReason) {
  write_file(home_ + "/blocker", "a file where a folder should go");
  use_folder(home_ + "/blocker/Shots");
  const SaveOutcome out = quick_save_image(numbered_image(1));
  EXPECT_EQ(out, SaveOutcome::failed("Not a directory (os error 20)"));
  EXPECT_EQ(*save_outcome_message(out), "Couldn't save: Not a directory (os error 20)");
}

TEST_F(QuickSave, AHundredSavesInOneSecondMakeAHundredFiles) {
  // The same name every time, as within one second: (2), (3) and onward.
  const std::string name = "Screenshot 2025-03-03 at 14.05.09.png";
  for (uint32_t i = 1; i <= 100; ++i) {
    const SaveOutcome out = save_image_as_new_file(numbered_image(i), home_, name);
    const std::string want = i == 1 ? name : "Screenshot 2025-03-03 at 14.05.09 (" + std::to_string(i) + ").png";
    ASSERT_EQ(out, SaveOutcome::saved(home_ + "/" + want));
  }
  for (uint32_t i = 1; i <= 100; ++i) {
    const std::string file = i == 1 ? name : "Screenshot 2025-03-03 at 14.05.09 (" + std::to_string(i) + ").png";
    EXPECT_EQ(number_in(home_ + "/" + file), i) << file;
  }
  // And through the settings and the clock, however the seconds fall.
  use_folder(home_ + "/Quick");
  for (uint32_t i = 1; i <= 100; ++i) ASSERT_EQ(quick_save_image(numbered_image(i)).kind, SaveOutcome::Kind::saved);
  std::set<uint32_t> numbers;
  for (const std::string& n : names_in(home_ + "/Quick")) numbers.insert(number_in(home_ + "/Quick/" + n).value_or(0));
  EXPECT_EQ(numbers.size(), 100u);
  EXPECT_EQ(*numbers.begin(), 1u);
  EXPECT_EQ(*numbers.rbegin(), 100u);
}

TEST_F(QuickSave, RacingSavesNeverOverwriteEachOther) {
  constexpr uint32_t kThreads = 8, kEach = 25;
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; i < kEach; ++i) {
        const SaveOutcome out = save_image_as_new_file(numbered_image(t * kEach + i + 1), home_, "Shot.png");
        EXPECT_EQ(out.kind, SaveOutcome::Kind::saved) << out.text;
      }
    });
  for (auto& th : threads) th.join();
  std::set<uint32_t> numbers;
  const std::vector<std::string> names = names_in(home_);
  for (const std::string& n : names) numbers.insert(number_in(home_ + "/" + n).value_or(0));
  EXPECT_EQ(names.size(), kThreads * kEach);
  EXPECT_EQ(numbers.size(), kThreads * kEach);  // every save kept its own file
  EXPECT_EQ(numbers.count(0), 0u);
}

TEST_F(QuickSave, ADanglingSymbolicLinkCountsAsTaken) {
  const std::string target = home_ + "/elsewhere.png";
  fs::create_symlink(target, home_ + "/Shot.png");
  const SaveOutcome out = save_image_as_new_file(numbered_image(5), home_, "Shot.png");
  EXPECT_EQ(out, SaveOutcome::saved(home_ + "/Shot (2).png"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(home_ + "/Shot.png"));
  EXPECT_EQ(number_in(home_ + "/Shot (2).png"), 5u);
}

TEST_F(QuickSave, AFailedWriteLeavesNoPartialFile) {
  ImageLayout empty;
  EXPECT_EQ(save_image_as_new_file(Image::make(empty, nullptr, 0), home_, "Shot.png"),
            SaveOutcome::failed("couldn't encode image"));
  EXPECT_EQ(save_image_as_new_file(numbered_image(1), home_ + "/missing", "Shot.png"),
            SaveOutcome::failed("No such file or directory (os error 2)"));
  EXPECT_FALSE(fs::exists(home_ + "/Shot.png"));
}

}  // namespace
}  // namespace kv
