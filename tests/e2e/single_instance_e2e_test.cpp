// One instance per user and display, whatever the launches race against or
// find in the runtime folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "e2e/app_session.h"

namespace kv::testing {
namespace {

bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

// The local socket the running instance listens on, in the runtime folder.
std::string instance_socket(AppSession& s) {
  for (auto& e : std::filesystem::directory_iterator(s.x().runtime_dir())) {
    struct stat st{};
    if (::lstat(e.path().c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        e.path().filename().string().starts_with("kestrovin"))
      return e.path();
  }
  return {};
}

// Starts the application once to learn where its socket lies, then ends it
// the hard way, which leaves the socket behind.
std::string socket_left_by_a_killed_instance(AppSession& s) {
  s.start_app(/*wait_for_shortcut=*/false);
  std::string path;
  XvfbSession::wait_until([&] { return !(path = instance_socket(s)).empty(); }, 5);
  s.app_exited();
  return path;
}

// A listener that accepts every connection and never answers.
class SilentListener {
 public:
  explicit SilentListener(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 16) == 0;
    if (ok_)
      thread_ = std::thread([this] {
        while (!stop_) {
          const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (c >= 0) accepted_.push_back(c);
        }
      });
  }
  ~SilentListener() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    for (int c : accepted_) ::close(c);
    ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::vector<int> accepted_;
  std::thread thread_;
};

// A later launch reaches the running instance, which pops its menu up,
// and ends with 0; the menu closes again with Escape.
void a_later_launch_pops_the_menu_up(AppSession& s) {
  s.xdotool({"mousemove", "700", "400"});
  EXPECT_EQ(s.launch_again(), 0);
  EXPECT_TRUE(s.menu_open());
  EXPECT_EQ(s.tray_icons().size(), 1u);
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return !s.menu().has_value(); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(SingleInstanceE2E, TwoLaunchesAtTheSameMomentLeaveOneInstance) {
  AppSession s;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t a = s.launch(), b = s.launch();
    // One of them hands over to the other and ends.
    int status = -1;
    pid_t survivor = -1;
    ASSERT_TRUE(XvfbSession::wait_until(
        [&] {
          for (auto [pid, other] : {std::pair{a, b}, std::pair{b, a}})
            if ((status = AppSession::wait_for_launch(pid, 0)) != -1) {
              survivor = other;
              return true;
            }
          return false;
        },
        20))
        << "both launches keep running; log:\n" << s.app_log();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(XvfbSession::wait_until([&] { return s.tray_icons().size() == 1; }, 10)) << s.app_log();
    EXPECT_TRUE(running(survivor));
    AppSession::kill_launch(survivor);
    ASSERT_TRUE(XvfbSession::wait_until([&] { return s.tray_icons().empty(); }, 10));
  }
}

TEST(SingleInstanceE2E, AFolderAtTheSocketPathLetsExactlyOneLaunchRun) {
  AppSession s;
  const std::string path = socket_left_by_a_killed_instance(s);
  ASSERT_FALSE(path.empty());
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);

  s.start_app();
  // Nobody answers a later launch, which tells so and ends.
  EXPECT_EQ(s.launch_again(), 1);
  EXPECT_EQ(s.tray_icons().size(), 1u);
  EXPECT_TRUE(s.alive_and_answering()) << "the first one";
}

TEST(SingleInstanceE2E, ASilentListenerAtTheSocketPathIsReplaced) {
  AppSession s;
  const std::string path = socket_left_by_a_killed_instance(s);
  ASSERT_FALSE(path.empty());
  std::filesystem::remove(path);
  SilentListener listener(path);
  ASSERT_TRUE(listener.ok());

  // The launch runs, and answers the next one, which pops its menu up.
  s.start_app();
  a_later_launch_pops_the_menu_up(s);
}

// Without XDG_RUNTIME_DIR, the lock and the socket live in a folder of the
// user's own in the temporary folder (here a private TMPDIR, sticky and
// open to all as /tmp is).
class WithoutRuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = s_.home() + "/tmp";
    std::filesystem::create_directories(tmp_);
    std::filesystem::permissions(tmp_, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    s_.set_app_environment("-XDG_RUNTIME_DIR");
    s_.set_app_environment("TMPDIR=" + tmp_);
    folder_ = tmp_ + "/kestrovin-" + std::to_string(::geteuid());
  }
  AppSession s_;
  std::string tmp_, folder_;
};

TEST_F(WithoutRuntimeFolder, TheLockLivesInAFolderOfTheUsersOwnAndALaterLaunchHandsOver) {
  s_.start_app(/*wait_for_shortcut=*/false);
  struct stat st{};
  ASSERT_EQ(::lstat(folder_.c_str(), &st), 0) << s_.app_log();
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  a_later_launch_pops_the_menu_up(s_);
}

// What another user could plant in the shared folder keeps the launch from
// running, and it says what is wrong.
TEST_F(WithoutRuntimeFolder, SomethingPlantedInItsPlaceIsRefusedWithWhatIsWrong) {
  const std::string elsewhere = tmp_ + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_symlink(elsewhere, folder_);
  EXPECT_EQ(s_.launch_again(), 1);
  EXPECT_NE(s_.app_log().find("kestrovin: cannot keep the single-instance lock: " + folder_ +
                              " is a symbolic link, not a folder.\n"),
            std::string::npos)
      << s_.app_log();
  EXPECT_TRUE(s_.tray_icons().empty());
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing made through the link";
}

}  // namespace
}  // namespace kv::testing
