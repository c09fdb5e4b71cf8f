// The runtime folder and the single-instance lock: without
// XDG_RUNTIME_DIR, a folder of the user's own in the shared temporary
// folder, made and checked; whatever another user could plant there is
// refused with a problem naming it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "platform/xdg/runtime_folder.h"
#include "support/files.h"
#include "support/special_files.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Used as the owner of files that only root can hand to another user; the cases that need it are
// skipped otherwise.
constexpr uid_t kNobody = 65534;

// Sets an environment variable (none: removes it) until the end of scope.
class ScopedEnv {
 public:
  // name_ keeps only the pointer, so the name must outlive the object. The old value is copied
  // before it is changed, so the destructor can put it back, or unset the variable if it was not
  // set.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// lstat reports a link itself, not what it points to. If the call fails, the zeroed struct gives
// mode 0, which no S_IS check accepts.
mode_t mode_of(const std::string& path) {
  struct stat st{};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

class RuntimeFolderTest : public ::testing::Test {
 protected:
  // The shared folder is made 1777, world-writable with the sticky bit, and set as TMPDIR with
  // XDG_RUNTIME_DIR removed, so open_runtime_folder has to make its own folder there. folder_ is
  // the path the tests expect it to use.
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "kv-runtime-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    shared_ = templ;
    fs::permissions(shared_, fs::perms::all | fs::perms::sticky_bit);  // as /tmp is
    tmpdir_.emplace("TMPDIR", shared_);
    xdg_.emplace("XDG_RUNTIME_DIR", std::nullopt);
    folder_ = shared_ + "/kestrovin-" + std::to_string(geteuid());
  }
  // The environment is put back before the folder is removed; the error_code keeps a failed
  // removal from throwing during teardown.
  void TearDown() override {
    xdg_.reset();
    tmpdir_.reset();
    std::error_code ec;
    fs::remove_all(shared_, ec);
  }
  // Skips a case that needs root, saying so.
  static bool root_or_skip(const char* what) {
    if (geteuid() == 0) return true;
    std::cout << "skipping " << what << " (only root can make another user's files)\n";
    return false;
  }

  std::string shared_, folder_;
  std::optional<ScopedEnv> tmpdir_, xdg_;
};

// Modes are named in octal from their low twelve bits. 0755 leaves the folder readable and
// enterable by others, and 01733 shows as 1733, writable by others even with the sticky bit.
TEST_F(RuntimeFolderTest, WithoutXdgRuntimeDirAFolderOfTheUsersOwnIsMadeAndAnythingElseRefused) {
  const std::string elsewhere = shared_ + "/elsewhere";
  struct Case {
    const char* what;
    std::function<bool()> plant;  // false: cannot be made here
    std::string problem;          // "" when the folder is fine
  } cases[] = {
      {"nothing there", [] { return true; }, ""},
      {"the folder, from an earlier start", [&] { return mkdir(folder_.c_str(), 0700) == 0; }, ""},
      {"a link to a folder of the user's",
       [&] {
         fs::create_directory(elsewhere);
         fs::permissions(elsewhere, fs::perms::owner_all);
         fs::create_symlink(elsewhere, folder_);
         return true;
       },
       folder_ + " is a symbolic link, not a folder"},
      {"a dangling link",
       [&] {
         fs::create_symlink(elsewhere, folder_);
         return true;
       },
       folder_ + " is a symbolic link, not a folder"},
      {"a file",
       [&] {
         write_file(folder_, "x");
         return true;
       },
       folder_ + " is not a folder"},
      {"a folder of another user",
       [&] { return root_or_skip("another user's folder") && mkdir(folder_.c_str(), 0700) == 0 &&
                    chown(folder_.c_str(), kNobody, kNobody) == 0; },
       folder_ + " belongs to another user"},
      {"a folder others may enter",
       [&] { return mkdir(folder_.c_str(), 0700) == 0 && chmod(folder_.c_str(), 0755) == 0; },
       folder_ + " is open to other users (mode 0755)"},
      {"a folder others may write to",
       [&] { return mkdir(folder_.c_str(), 0700) == 0 && chmod(folder_.c_str(), 01733) == 0; },
       folder_ + " is open to other users (mode 1733)"},
  };
  // Both paths are cleared before each plant, so every case starts from an empty shared folder. A
  // plant that returns false, as happens without root, skips the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::remove_all(elsewhere, ec);
    if (!c.plant()) continue;
    const RuntimeFolder f = open_runtime_folder();
    EXPECT_EQ(f.path, folder_);
    EXPECT_EQ(f.problem, c.problem);
    if (c.problem.empty()) {
      EXPECT_GE(f.handle.fd(), 0);
      EXPECT_TRUE(S_ISDIR(mode_of(folder_)));
      // An accepted folder is a real folder of mode exactly 0700, whether it was made now or left
      // from an earlier start.
      EXPECT_EQ(mode_of(folder_) & 07777, 0700u);
    } else {
      EXPECT_LT(f.handle.fd(), 0);
      // A lock is never made in a folder that is refused.
      EXPECT_EQ(open_lock_file(f, "l.lock").fd, -1);
    }
  }
  EXPECT_FALSE(fs::exists(elsewhere + "/l.lock"));

  // A shared folder that is not there.
  ScopedEnv missing("TMPDIR", shared_ + "/missing");
  // The problem gives the path, the system's message for the error and its number.
  EXPECT_EQ(open_runtime_folder().problem,
            shared_ + "/missing cannot be opened: No such file or directory (os error 2)");
}

// The lock is opened inside a folder already accepted. A symbolic link is refused even when it
// dangles, and so are a pipe, a socket, a folder and another user's file, each with its own
// message.
TEST_F(RuntimeFolderTest, TheLockIsARegularFileOfTheUserNeverAnythingPlantedInItsPlace) {
  const RuntimeFolder folder = open_runtime_folder();
  ASSERT_EQ(folder.problem, "");
  const std::string lock = folder_ + "/k.lock", target = folder_ + "/target";
  struct Case {
    const char* what;
    std::function<bool()> plant;
    std::string problem;
  } cases[] = {
      {"nothing there", [] { return true; }, ""},
      {"the lock of an earlier start",
       [&] {
         write_file(lock, "");
         return true;
       },
       ""},
      {"a link to a file",
       [&] {
         write_file(target, "mine");
         fs::create_symlink(target, lock);
         return true;
       },
       lock + " is a symbolic link, not a file"},
      {"a dangling link",
       [&] {
         fs::create_symlink(target, lock);
         return true;
       },
       lock + " is a symbolic link, not a file"},
      {"a folder", [&] { return mkdir(lock.c_str(), 0700) == 0; }, lock + " is a folder"},
      {"a pipe", [&] { return mkfifo(lock.c_str(), 0600) == 0; }, lock + " is not a file"},
      {"a socket", [&] { return testing::BoundSocket(lock).ok(); }, lock + " is not a file"},
      {"another user's file",
       [&] {
         write_file(lock, "");
         return root_or_skip("another user's lock") && chown(lock.c_str(), kNobody, kNobody) == 0;
       },
       lock + " belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(lock, ec);
    fs::remove_all(target, ec);
    if (!c.plant()) continue;
    const LockFile l = open_lock_file(folder, "k.lock");
    EXPECT_EQ(l.problem, c.problem);
    if (c.problem.empty()) {
      ASSERT_GE(l.fd, 0);
      EXPECT_TRUE(S_ISREG(mode_of(lock)));
      close(l.fd);
    } else {
      EXPECT_EQ(l.fd, -1);
    }
  }
  // Nothing was made or changed through the links.
  EXPECT_FALSE(fs::exists(target));
  // A link to an existing file is refused without writing to or truncating that file, so its text
  // is still there afterwards.
  write_file(target, "mine");
  fs::remove_all(lock);
  fs::create_symlink(target, lock);
  EXPECT_EQ(open_lock_file(folder, "k.lock").fd, -1);
  EXPECT_EQ(read_file(target), "mine");
}

// A folder named by XDG_RUNTIME_DIR is used as given: its mode 0750 leaves it open to the group
// yet gives no problem, and no folder of the user's own is made in the shared folder.
TEST_F(RuntimeFolderTest, XdgRuntimeDirIsTakenAsItIsAndALockThatCannotBeMadeRefusesNothing) {
  fs::create_directories(shared_ + "/run");
  fs::permissions(shared_ + "/run", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  {
    // Scoped to the block, so XDG_RUNTIME_DIR is unset again before folder_ is looked for.
    ScopedEnv xdg("XDG_RUNTIME_DIR", shared_ + "/run");
    const RuntimeFolder f = open_runtime_folder();
    EXPECT_EQ(f.path, shared_ + "/run");
    EXPECT_EQ(f.problem, "");
    const LockFile l = open_lock_file(f, "k.lock");
    EXPECT_EQ(l.problem, "");
    EXPECT_GE(l.fd, 0);
    close(l.fd);
  }
  EXPECT_FALSE(fs::exists(folder_)) << "no folder of its own with XDG_RUNTIME_DIR";
  // A runtime folder that does not exist still gives no problem. Only the lock fails, with fd -1
  // and an empty problem, so the fd alone shows the failure.
  ScopedEnv xdg("XDG_RUNTIME_DIR", shared_ + "/gone");
  const RuntimeFolder f = open_runtime_folder();
  EXPECT_EQ(f.problem, "");
  const LockFile l = open_lock_file(f, "k.lock");
  EXPECT_EQ(l.fd, -1);
  EXPECT_EQ(l.problem, "");
}

}  // namespace
}  // namespace kv
