// Saving straight into the save folder: the folder is made, names never
// clash, and no file is ever overwritten, also when saves race.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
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
  // Only pixel (0,0) differs: it is opaque with `n` in its low 24 bits, and every other pixel is
  // opaque white. For example, n = 300 gives 0xff00012c.
  return make_image(3, 2, [n](uint32_t x, uint32_t y) { return x + y == 0 ? 0xff000000u | n : 0xffffffffu; });
}
std::optional<uint32_t> number_in(const std::string& path) {
  const auto d = decode_png(read_file(path));
  if (!d) return std::nullopt;
  // Blue, green and red are read back as the low, middle and high bytes. For 300, that is 0x2c |
  // 0x01 << 8 | 0 << 16 = 300. The result is nullopt when the file is not a decodable PNG.
  return uint32_t{d->bgra[0]} | uint32_t{d->bgra[1]} << 8 | uint32_t{d->bgra[2]} << 16;
}

class QuickSave : public TempHome {
 protected:
  // Starts from the default settings each time, so one case's folder or format never leaks into
  // the next. The format string is passed exactly as given.
  void use_folder(const std::string& folder, const std::string& format = "png") {
    Settings s = default_settings();
    s.save_dir = folder;
    s.format = format;
    set_settings_for_testing(s);
  }
  // Sorted, because directory iteration order is unspecified and the tests compare whole vectors.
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
    // Neither the format folder nor "deep" exists yet, so the quick save must create several
    // levels of parents.
    const std::string folder = home_ + "/Shots/" + c.format + "/deep";
    use_folder(folder, c.format);
    const SaveOutcome out = quick_save_image(numbered_image(7));
    ASSERT_EQ(out.kind, SaveOutcome::Kind::saved) << out.text;
    const std::vector<std::string> names = names_in(folder);
    // Exactly one entry also means no temporary file was left beside the saved one.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(out.text, folder + "/" + names[0]);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Screenshot \\d{4}-\\d\\d-\\d\\d at \\d\\d\\.\\d\\d\\.\\d\\d\\." + c.extension)))
        << names[0];
    EXPECT_EQ(is_jpeg(read_file(out.text)), c.jpeg);
    EXPECT_EQ(*save_outcome_message(out), "Saved " + names[0]);
  }
}

// A save folder that cannot be made says what is in its way, or else the
// system's reason; nothing is written anywhere.
TEST_F(QuickSave, AFolderThatCannotBeMadeSaysWhatIsInTheWay) {
  const std::string other = home_ + "/other";
  fs::create_directories(other);
  write_file(other + "/file", "a file where a folder should go");
  fs::create_symlink(other + "/gone", other + "/dangling");
  fs::create_symlink("loop", other + "/loop");
  fs::create_symlink(other + "/file", other + "/to-file");
  fs::create_directories(other + "/real");
  fs::create_symlink(other + "/real", other + "/to-folder");
  fs::create_directories(other + "/closed");
  struct Case {
    std::string folder, message;
  } cases[] = {
      {other + "/file", other + "/file is a file, not a folder"},
      {other + "/file/Shots/deep", other + "/file is a file, not a folder"},
      {other + "/dangling", other + "/dangling is a symbolic link to " + other + "/gone, which does not exist"},
      {other + "/dangling/Shots", other + "/dangling is a symbolic link to " + other + "/gone, which does not exist"},
      {other + "/loop", other + "/loop is a loop of symbolic links"},
      {other + "/loop/Shots", other + "/loop is a loop of symbolic links"},
      {other + "/to-file/Shots", other + "/to-file is a symbolic link to a file, not to a folder"},
      {other + "/to-folder/file/Shots", other + "/to-folder/file is a file, not a folder"},
  };
  // This file is written after the cases are built. The last case must reach it through the
  // "to-folder" link and report the path as typed, not resolved.
  write_file(other + "/real/file", "in the way too");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    use_folder(c.folder);
    const SaveOutcome out = quick_save_image(numbered_image(1));
    EXPECT_EQ(out, SaveOutcome::failed(c.message));
    EXPECT_EQ(*save_outcome_message(out), "Couldn't save: " + c.message);
  }
  // A dangling link's target must not be created while trying to make the folder.
  EXPECT_FALSE(fs::exists(other + "/gone"));
  EXPECT_EQ(names_in(other), (std::vector<std::string>{"closed", "dangling", "file", "loop", "real", "to-file",
                                                        "to-folder"}));
  EXPECT_EQ(names_in(other + "/real"), std::vector<std::string>{"file"});

  // Nothing in the way: the system's reason.
  if (geteuid() == 0) return;  // root may write anywhere
  // The owner keeps read and exec but loses write, so creating "Shots" inside fails with the
  // system's permission error.
  fs::permissions(other + "/closed", fs::perms::owner_read | fs::perms::owner_exec);
  use_folder(other + "/closed/Shots");
  EXPECT_EQ(quick_save_image(numbered_image(1)), SaveOutcome::failed("Permission denied (os error 13)"));
}

TEST_F(QuickSave, AHundredSavesInOneSecondMakeAHundredFiles) {
  // The same name every time, as within one second: (2), (3) and onward.
  const std::string name = "Screenshot 2025-03-03 at 14.05.09.png";
  for (uint32_t i = 1; i <= 100; ++i) {
    const SaveOutcome out = save_image_as_new_file(numbered_image(i), home_, name);
    // The first save keeps the plain name. Save i from 2 onward gets " (i)" before the extension,
    // for example "(2)" and then "(3)".
    const std::string want = i == 1 ? name : "Screenshot 2025-03-03 at 14.05.09 (" + std::to_string(i) + ").png";
    ASSERT_EQ(out, SaveOutcome::saved(home_ + "/" + want));
  }
  for (uint32_t i = 1; i <= 100; ++i) {
    const std::string file = i == 1 ? name : "Screenshot 2025-03-03 at 14.05.09 (" + std::to_string(i) + ").png";
    // Each file's first pixel must hold the number of the save that made it, proving no later save
    // overwrote an earlier file.
    EXPECT_EQ(number_in(home_ + "/" + file), i) << file;
  }
  // And through the settings and the clock, however the seconds fall.
  use_folder(home_ + "/Quick");
  for (uint32_t i = 1; i <= 100; ++i) ASSERT_EQ(quick_save_image(numbered_image(i)).kind, SaveOutcome::Kind::saved);
  std::set<uint32_t> numbers;
  // The clock may cross a second boundary here, so names are not predicted. An undecodable file
  // counts as 0.
  for (const std::string& n : names_in(home_ + "/Quick")) numbers.insert(number_in(home_ + "/Quick/" + n).value_or(0));
  EXPECT_EQ(numbers.size(), 100u);
  EXPECT_EQ(*numbers.begin(), 1u);
  // A set of 100 distinct numbers from 1 to 100 can only be every number once.
  EXPECT_EQ(*numbers.rbegin(), 100u);
}

TEST_F(QuickSave, RacingSavesNeverOverwriteEachOther) {
  constexpr uint32_t kThreads = 8, kEach = 25;
  std::vector<std::thread> threads;
  // 8 threads x 25 saves = 200 saves, all racing for the single name "Shot.png".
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
  // Equal name and number counts, with no 0, mean every file is a whole PNG. No save was lost or
  // overwritten, and no stray file remains.
  EXPECT_EQ(numbers.count(0), 0u);
}

TEST_F(QuickSave, ADanglingSymbolicLinkCountsAsTaken) {
  const std::string target = home_ + "/elsewhere.png";
  // The link points to a file that does not exist.
  fs::create_symlink(target, home_ + "/Shot.png");
  const SaveOutcome out = save_image_as_new_file(numbered_image(5), home_, "Shot.png");
  EXPECT_EQ(out, SaveOutcome::saved(home_ + "/Shot (2).png"));
  // The save must not follow the link and create its target; the link alone makes the name taken.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(home_ + "/Shot.png"));
  EXPECT_EQ(number_in(home_ + "/Shot (2).png"), 5u);
}

TEST_F(QuickSave, AFailedWriteLeavesNoPartialFile) {
  ImageLayout empty;
  EXPECT_EQ(save_image_as_new_file(Image::make(empty, nullptr, 0), home_, "Shot.png"),
            SaveOutcome::failed("couldn't encode image"));
  // The missing folder is not created; the system's reason is passed through.
  EXPECT_EQ(save_image_as_new_file(numbered_image(1), home_ + "/missing", "Shot.png"),
            SaveOutcome::failed("No such file or directory (os error 2)"));
  EXPECT_FALSE(fs::exists(home_ + "/Shot.png"));
}

// A process that saves into a folder again and again is killed (SIGKILL)
// at the moment a file appears there, round after round: every file under
// a screenshot's name is whole, and the temporary files the kills left
// behind are gone after the next save into the folder.
TEST_F(QuickSave, AKillAtTheMomentAFileAppearsLeavesNoPartialFileUnderAName) {
  const std::string folder = home_ + "/Kills";
  fs::create_directories(folder);
  // Non-blocking, so the drain loop below stops on an empty queue instead of waiting.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
  // Waits for the next file created in the folder; false after 30 s.
  auto next_created = [&] {
    // Aligned so the kernel can place inotify_event records in the buffer.
    alignas(inotify_event) char buf[4096];
    for (;;) {
      pollfd p{watch, POLLIN, 0};
      // Waits up to 30000 ms. A timeout or a poll error ends the wait with false.
      if (poll(&p, 1, 30000) != 1) return false;
      const ssize_t n = read(watch, buf, sizeof buf);
      if (n > 0) return true;
    }
  };
  // The checks below require this helper to keep saving 1000 x 750 PNGs until it is killed.
  const std::string helper = KV_SAVE_AGAIN_PATH;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(folder.c_str()),
                    const_cast<char*>("Shot.png"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    // The first, second or third file it makes.
    bool created = true;
    // `round % 3` picks the kill point: round 0 waits for the first file, round 1 for the second,
    // round 2 for the third, and round 3 for the first again. A timed-out wait stops the loop
    // early.
    for (int file = 0; file <= round % 3 && created; ++file) created = next_created();
    // The kill and reap come before the assertions, so a failed round never leaves the child
    // running.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(created) << "no file appeared";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself";
    // Events of this round's last moments are not the next round's.
    alignas(inotify_event) char drain[4096];
    // Reads until the non-blocking descriptor reports nothing left.
    while (read(watch, drain, sizeof drain) > 0) {
    }
  }
  close(watch);

  size_t whole = 0, temporary = 0;
  for (const std::string& name : names_in(folder)) {
    // Names starting with "." are taken as the saves' temporary files, left behind by kills.
    if (name.starts_with(".")) {
      ++temporary;
      continue;
    }
    const auto d = decode_png(read_file(folder + "/" + name));
    ASSERT_TRUE(d) << name << " is not a whole PNG";
    EXPECT_EQ(d->width, 1000u) << name;
    EXPECT_EQ(d->height, 750u) << name;
    ++whole;
  }
  EXPECT_GT(whole, 0u);
  // Without a temporary file, no kill landed mid-write and the test proved nothing about partial
  // files.
  EXPECT_GT(temporary, 0u) << "no kill came while a file was being written";
  const SaveOutcome out = save_image_as_new_file(numbered_image(1), folder, "Shot.png");
  ASSERT_EQ(out.kind, SaveOutcome::Kind::saved) << out.text;
  for (const std::string& name : names_in(folder)) EXPECT_FALSE(name.starts_with(".")) << name;
  // The next save must remove every leftover temporary file and add exactly one new file beside
  // the whole ones.
  EXPECT_EQ(names_in(folder).size(), whole + 1);
}

}  // namespace
}  // namespace kv
