/*
 * Checks how changes to the settings record are written: the exact text of each save, file and
 * folder permissions, links, leftover temporary files and failed saves. update_settings applies a
 * change to the record in memory, then writes the whole record in a fixed key order in place of
 * the file. Loaded keys are kept, and anything else in the old file is dropped. A failed save
 * leaves the file as it was with no temporary file behind, and memory keeps the change for the
 * next save. Using the record from inside a change ends the process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/settings.h"
#include "settings/settings_testing.h"
#include "support/temp_home.h"

namespace kv {
namespace {

using testing::read_file;
using testing::TempHome;
using testing::write_file;

class SettingsSave : public TempHome {
 protected:
  // Exact bytes a save of the default record gives: the seven keys in fixed order, one per line,
  // strings quoted and the width written with a decimal point.
  std::string default_text() const {
    return "hotkey = \"cmd_shift_2\"\n"
           "save_dir = \"" + home_ + "/Desktop\"\n"
           "format = \"png\"\n"
           "magnifier = true\n"
           "remember_tool = false\n"
           "last_color = 0\n"
           "last_width = 3.0\n";
  }
  mode_t mode_of(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Keeps the permission bits plus the setuid, setgid and sticky bits, and drops the file type.
    return st.st_mode & 07777;
  }
};

TEST_F(SettingsSave, DefaultRecordBytes) {
  // A change that alters nothing still writes the file.
  update_settings([](Settings&) {});
  EXPECT_EQ(read_file(file()), default_text());
}

TEST_F(SettingsSave, OddRecordBytesAndReadBack) {
  // Quotes, a backslash, control characters, tab and newline, DEL, non-ASCII bytes, an empty
  // format, the largest 64-bit colour and a negative zero width.
  const Settings odd{"say \"hi\" \\ \x01", "/tmp/\xC3\xA9t\xC3\xA9\t\n\x7F/\xF0\x9F\x93\xB7", "", false,
                     true, 18446744073709551615ull, -0.0};
  update_settings([&](Settings& s) { s = odd; });
  EXPECT_EQ(read_file(file()),
            "hotkey = \"say \\\"hi\\\" \\\\ \\u0001\"\n"
            "save_dir = \"/tmp/\xC3\xA9t\xC3\xA9\\t\\n\\u007F/\xF0\x9F\x93\xB7\"\n"
            "format = \"\"\n"
            "magnifier = false\n"
            "remember_tool = true\n"
            "last_color = 18446744073709551615\n"
            "last_width = -0.0\n");
  // Everything but a colour beyond the signed range reads back the same.
  update_settings([](Settings& s) { s.last_color = 12; });
  Settings expected = odd;
  expected.last_color = 12;
  // Clears the loaded record so the snapshot reads the file just written.
  reset_settings_for_testing();
  const Settings back = settings_snapshot();
  EXPECT_EQ(back, expected);
  // == treats -0.0 and 0.0 as equal, so the sign is checked on its own.
  EXPECT_TRUE(std::signbit(back.last_width));
}

TEST_F(SettingsSave, ChangesKeepWhatWasLoadedAndDropTheRest) {
  write_file(file(), "# mine\nformat = \"jpg\"\nzoom = 2\n[extra]\nx = 1\n");
  update_settings([](Settings& s) { s.magnifier = false; });
  std::string expected = default_text();
  // 5 is the length of "png" with its quotes and 16 that of magnifier = true; the comment, zoom
  // and the [extra] table are gone from the expected text.
  expected.replace(expected.find("\"png\""), 5, "\"jpg\"");
  expected.replace(expected.find("magnifier = true"), 16, "magnifier = false");
  EXPECT_EQ(read_file(file()), expected);
}

TEST_F(SettingsSave, IntegerWidthIsWrittenAsFloat) {
  write_file(file(), "last_width = 5\n");
  update_settings([](Settings&) {});
  // Loaded as the integer 5, the width is saved as 5.0.
  EXPECT_NE(read_file(file()).find("\nlast_width = 5.0\n"), std::string::npos);
}

TEST_F(SettingsSave, SameValueStillRewrites) {
  update_settings([](Settings& s) { s.format = "png"; });
  // Overwrites the file behind the record's back. The next change sets the same value yet must
  // still replace the junk.
  write_file(file(), "junk");
  update_settings([](Settings& s) { s.format = "png"; });
  EXPECT_EQ(read_file(file()), default_text());
}

TEST_F(SettingsSave, FirstSaveCreatesFoldersUnderTheUmask) {
  // Under umask 027 the file gets 0666 & ~027 = 0640 and the program's folder 0777 & ~027 = 0750.
  // The missing .config is 0700, tighter than the umask alone gives.
  const mode_t old_mask = umask(027);
  update_settings([](Settings&) {});
  umask(old_mask);
  // A configuration folder that was missing is private, as the desktop
  // makes it; the program's own folder in it follows the umask.
  EXPECT_EQ(mode_of(home_ + "/.config"), 0700u);
  EXPECT_EQ(mode_of(home_ + "/.config/kestrovin"), 0750u);
  EXPECT_EQ(mode_of(file()), 0640u);
  // The folder holds nothing but settings.toml, so no temporary file stayed.
  EXPECT_EQ(folder_listing(), "settings.toml");
}

TEST_F(SettingsSave, ReplacesAnExistingFileWhole) {
  // The old content is longer than the new text, so a write that only overwrote the start would
  // leave a tail of #.
  write_file(file(), std::string(5000, '#') + "\n");
  chmod(file().c_str(), 0600);
  update_settings([](Settings&) {});
  EXPECT_EQ(read_file(file()), default_text());
  EXPECT_EQ(mode_of(file()), 0600u);  // the user's permissions stay
  EXPECT_EQ(folder_listing(), "settings.toml");
}

TEST_F(SettingsSave, LinkStaysALink) {
  const std::string real = home_ + "/dotfiles/settings.toml";
  write_file(real, "format = \"jpg\"\n");
  std::filesystem::create_directories(folder());
  std::filesystem::create_symlink(real, file());
  // The save writes the link's target: the link remains and the target keeps the loaded format
  // jpg.
  update_settings([](Settings& s) { s.magnifier = false; });
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  EXPECT_NE(read_file(real).find("format = \"jpg\"\nmagnifier = false\n"), std::string::npos);
  EXPECT_EQ(folder_listing(), "settings.toml");
}

// A save writes through a link only to a regular file, or to a missing
// name that it then creates; the link stays a link. Any other node at the
// end of the link (a pipe, a device, a folder) stays as it was, and the
// save fails as a write does, keeping the change in memory.
TEST_F(SettingsSave, ALinkIsFollowedOnlyToARegularFileOrAMissingOne) {
  namespace fs = std::filesystem;
  const std::string other = home_ + "/other";
  struct Case {
    const char* name;
    std::string link;    // where settings.toml points
    std::string target;  // the name at the end of the links
    std::function<bool()> make;  // false: cannot be made here, skip
    // True where the save must leave a regular file at target; false where target must keep its
    // kind.
    bool written;
  } cases[] = {
      {"pipe", other + "/fifo", other + "/fifo", [&] { return mkfifo((other + "/fifo").c_str(), 0600) == 0; },
       false},
      {"character device", other + "/null", other + "/null",
       [&] { return mknod((other + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, false},
      {"folder", other + "/dir", other + "/dir", [&] { return fs::create_directory(other + "/dir"); }, false},
      {"socket", other + "/sock", other + "/sock",
       [&] {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         const std::string path = other + "/sock";
         // sun_path needs room for the ending NUL, which the zeroed addr supplies; a longer path
         // cannot be bound, so the case is skipped.
         if (path.size() >= sizeof addr.sun_path) return false;
         path.copy(addr.sun_path, path.size());
         const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
         close(fd);
         return ok;
       },
       false},
      {"loop of links", other + "/loop", other + "/loop",
       [&] {
         // A link to itself, which resolution can never finish.
         fs::create_symlink("loop", other + "/loop");
         return true;
       },
       false},
      {"regular file through a relative chain", "../../other/alias", other + "/real.toml",
       [&] {
         // The relative link is resolved from the settings folder, two levels up into home; there
         // other/alias points on to real.toml beside it.
         fs::create_symlink("real.toml", other + "/alias");
         write_file(other + "/real.toml", "format = \"jpg\"\n");
         return true;
       },
       true},
      {"missing file", other + "/new.toml", other + "/new.toml", [] { return true; }, true},
      {"missing file through a chain", other + "/alias", other + "/new.toml",
       [&] {
         // The chain ends at a name that does not exist yet, which the save creates.
         fs::create_symlink(other + "/new.toml", other + "/alias");
         return true;
       },
       true},
      {"missing folder", other + "/none/new.toml", other + "/none/new.toml", [] { return true; }, false},
  };
  // The settings folder must exist for the link to be made. In the missing folder case the save
  // does not create the folder at the end of the link.
  fs::create_directories(folder());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty other folder and no settings.toml, so nodes from earlier
    // cases cannot be reached.
    fs::remove_all(other);
    fs::create_directories(other);
    fs::remove(file());
    if (!c.make()) {
      std::cout << "skipping the " << c.name << " (cannot be made here)\n";
      continue;
    }
    fs::create_symlink(c.link, file());
    // Kind of node at the target before the save (not_found when missing), compared afterward in
    // the cases that must not be written.
    const auto before = fs::symlink_status(c.target).type();
    // Clears the record so the save below first loads through this case's link.
    reset_settings_for_testing();
    update_settings([](Settings& s) { s.magnifier = false; });
    std::error_code ec;
    // The error_code forms do not throw, so a missing link fails the check instead of ending the
    // test.
    EXPECT_EQ(fs::read_symlink(file(), ec), c.link);
    // Whether written or not, the change stays in memory.
    EXPECT_FALSE(settings_snapshot().magnifier);
    if (c.written) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.target)));
      EXPECT_NE(read_file(c.target).find("magnifier = false\n"), std::string::npos);
    } else {
      EXPECT_EQ(fs::symlink_status(c.target, ec).type(), before);
    }
    // No temporary file is left anywhere.
    for (const auto& f : {folder(), other})
      for (auto& e : fs::directory_iterator(f, ec))
        EXPECT_FALSE(e.path().filename().string().starts_with(".kv-")) << e.path();
  }
  fs::remove_all(other);
}

// Temporary files of writes that were killed half way are removed by the
// next save into the folder. Only names that a write makes, of processes no
// longer running, are removed.
TEST_F(SettingsSave, LeftoverTemporaryFilesAreRemoved) {
  // A child that exits at once and is reaped gives the id of a process that has ended; the test's
  // parent gives a running one.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child), live = std::to_string(getppid());
  // Names of the form .kv-<pid>-<counter> with an ended pid are removed.
  const std::string leftovers[] = {".kv-" + dead + "-0", ".kv-" + dead + "-17"};
  // Each kept name breaks that form or has a live pid: no pid, a counter with a non-digit, no
  // counter, an empty counter, an empty pid, or no leading dot.
  const std::string kept[] = {
      ".kv-" + live + "-3",  // a write of a running process
      ".kv-notes",
      ".kv-" + dead + "-0x",
      ".kv-" + dead,
      ".kv-" + dead + "-",
      ".kv--0",
      "kv-" + dead + "-0",
  };
  for (const auto& name : leftovers) write_file(folder() + "/" + name, "hotkey = \"f13\"\n");
  for (const auto& name : kept) write_file(folder() + "/" + name, "mine");
  // A folder matching the leftover form stays.
  const std::string kept_folder = ".kv-" + dead + "-5";
  std::filesystem::create_directories(folder() + "/" + kept_folder);
  update_settings([](Settings&) {});
  EXPECT_EQ(read_file(file()), default_text());
  for (const auto& name : leftovers) EXPECT_FALSE(std::filesystem::exists(folder() + "/" + name)) << name;
  for (const auto& name : kept) EXPECT_EQ(read_file(folder() + "/" + name), "mine") << name;
  EXPECT_TRUE(std::filesystem::is_directory(folder() + "/" + kept_folder));
}

TEST_F(SettingsSave, TextThatTomlCannotHoldWritesNothing) {
  write_file(file(), "format = \"jpg\"\n");
  // Invalid UTF-8 cannot be held in a TOML string, so the save writes nothing and the file keeps
  // its old text, while memory keeps the change.
  update_settings([](Settings& s) { s.save_dir = "/a\xFF"; });
  EXPECT_EQ(read_file(file()), "format = \"jpg\"\n");
  EXPECT_EQ(settings_snapshot().save_dir, "/a\xFF");
}

// Each obstacle makes a save fail: the old file stays as it was, nothing
// is left behind, the record in memory keeps the change, and the next save
// after the obstacle is gone writes it.
TEST_F(SettingsSave, FailedSaveKeepsTheOldFile) {
  struct Obstacle {
    const char* name;
    std::function<void()> set, clear;
  };
  // Limits are read before any obstacle so that clear can restore them.
  struct rlimit saved_fsize, saved_nofile;
  getrlimit(RLIMIT_FSIZE, &saved_fsize);
  getrlimit(RLIMIT_NOFILE, &saved_nofile);
  const Obstacle obstacles[] = {
      {"write fails part way (file size limit)",
       [&] {
         // Ignoring SIGXFSZ turns writing past the 40-byte limit into a failed write instead of a
         // killed process. The record text is longer than 40 bytes, so the write stops part way.
         std::signal(SIGXFSZ, SIG_IGN);
         struct rlimit r = saved_fsize;
         r.rlim_cur = 40;
         setrlimit(RLIMIT_FSIZE, &r);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &saved_fsize);
         std::signal(SIGXFSZ, SIG_DFL);
       }},
      {"temporary file not creatable (no descriptors left)",
       [&] {
         // probe is the lowest free descriptor number, so every lower number is in use. A soft
         // limit equal to it makes the next open fail: with 0–4 open, probe is 5 and limit 5
         // leaves no room.
         const int probe = open("/dev/null", O_RDONLY);
         close(probe);
         struct rlimit r = saved_nofile;
         r.rlim_cur = static_cast<rlim_t>(probe);
         setrlimit(RLIMIT_NOFILE, &r);
       },
       [&] { setrlimit(RLIMIT_NOFILE, &saved_nofile); }},
      {"folder made read-only",
       [&] { chmod(folder().c_str(), 0555); },
       [&] { chmod(folder().c_str(), 0755); }},
  };
  const std::string old_text = "format = \"jpg\"\nlast_color = 4\n";
  for (const auto& o : obstacles) {
    SCOPED_TRACE(o.name);
    // Root can write into a mode 0555 folder, so that obstacle cannot block the save.
    if (std::string_view(o.name) == "folder made read-only" && geteuid() == 0) {
      std::cout << "skipping the read-only folder (root ignores permissions)\n";
      continue;
    }
    reset_settings_for_testing();
    write_file(file(), old_text);
    (void)settings_snapshot();  // loaded before the obstacle
    o.set();
    // This save runs while the obstacle stands, so it must fail.
    update_settings([](Settings& s) { s.hotkey = "f13"; });
    o.clear();
    EXPECT_EQ(read_file(file()), old_text);
    EXPECT_EQ(folder_listing(), "settings.toml");
    EXPECT_EQ(settings_snapshot().hotkey, "f13");
    // With the obstacle cleared, this save writes both changes and the loaded format.
    update_settings([](Settings& s) { s.magnifier = false; });
    const Settings on_disk = settings_from_bytes(read_file(file()));
    EXPECT_EQ(on_disk.hotkey, "f13");
    EXPECT_EQ(on_disk.format, "jpg");
    EXPECT_FALSE(on_disk.magnifier);
  }
}

TEST_F(SettingsSave, FolderAtThePathIsDroppedSilently) {
  // A folder at the settings path is neither replaced nor filled: the save is dropped and the
  // change lives only in memory.
  std::filesystem::create_directories(file());
  update_settings([](Settings& s) { s.format = "jpg"; });
  EXPECT_TRUE(std::filesystem::is_directory(file()));
  EXPECT_EQ(folder_listing(), "settings.toml");
  EXPECT_EQ(settings_snapshot().format, "jpg");
}

TEST_F(SettingsSave, LoadingWritesNothing) {
  (void)settings_snapshot();
  // Loading with no file creates no folders.
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.config"));
  write_file(file(), "");
  reset_settings_for_testing();
  (void)settings_snapshot();
  // An empty file stays empty after loading.
  EXPECT_EQ(read_file(file()), "");
}

using SettingsSlotDeathTest = TempHome;

TEST_F(SettingsSlotDeathTest, NestedUseInsideAChangeIsFatal) {
  // The threadsafe style runs each statement in a newly executed copy of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Taking a snapshot inside a change must end the process with this message, and so must the
  // nested update below.
  EXPECT_DEATH(update_settings([](Settings&) { (void)settings_snapshot(); }),
               "fatal: re-entrant use of the settings slot");
  EXPECT_DEATH(update_settings([](Settings&) { update_settings([](Settings&) {}); }),
               "fatal: re-entrant use of the settings slot");
  // The process ends inside the change, before anything is written.
  EXPECT_FALSE(std::filesystem::exists(file()));
}

}  // namespace
}  // namespace kv
