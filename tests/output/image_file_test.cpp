// Writing images to files: the format a path asks for, what the files
// hold, the system's reasons when writing fails, and that a failed write
// loses nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "image/encode_image.h"
#include "image/image_file.h"
#include "output/image_codec.h"
#include "support/files.h"
#include "support/special_files.h"

namespace kv {
namespace {

using namespace kv::testing;
namespace fs = std::filesystem;

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "kv-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override { fs::remove_all(dir); }
  // Names in the folder, sorted.
  std::vector<std::string> listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir;
  ImageRef image = make_image(61, 43, busy_pixel);
};

TEST_F(ImageFileTest, TheExtensionChoosesTheFormatAndTheFileHoldsTheImage) {
  struct Case {
    const char* name;
    bool jpeg;
  } cases[] = {
      {"shot.jpeg", true}, {"a.b.jpg", true},  {"shot.JPG", false}, {"shot.Jpeg", false},
      {"shot.png", false}, {"shot.", false},   {"shot", false},     {".jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    ASSERT_TRUE(write_image_file(image, path).ok());
    const std::string bytes = read_file(path);
    if (c.jpeg) {
      ASSERT_TRUE(is_jpeg(bytes));
      const auto d = decode_jpeg(bytes);
      ASSERT_TRUE(d);
      EXPECT_EQ(d->width, 61u);
      EXPECT_EQ(d->height, 43u);
    } else {
      ASSERT_TRUE(is_png(bytes));
      const auto d = decode_png(bytes);
      ASSERT_TRUE(d);
      EXPECT_EQ(d->bgra, image_bgra(image));
    }
  }
  // Nothing but the files themselves is left behind.
  EXPECT_EQ(listing(dir).size(), std::size(cases));
}

TEST_F(ImageFileTest, AnExistingFileIsReplacedWholeAndKeepsItsPermissions) {
  const std::string path = dir + "/shot.png";
  write_file(path, std::string(200000, 'x'));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_image_file(image, path).ok());
  const auto d = decode_png(read_file(path));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->bgra, image_bgra(image));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(listing(dir), std::vector<std::string>{"shot.png"});
}

TEST_F(ImageFileTest, FailuresGiveTheSystemsReason) {
  write_file(dir + "/file", "not a folder");
  fs::create_directories(dir + "/folder.png");
  struct Case {
    std::string path, message;
  } cases[] = {
      {dir + "/missing/shot.png", "No such file or directory (os error 2)"},
      {dir + "/file/shot.png", "Not a directory (os error 20)"},
      {dir + "/folder.png", "Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(write_image_file(image, c.path).error, c.message);
  }
  ImageLayout empty;
  EXPECT_EQ(write_image_file(Image::make(empty, nullptr, 0), dir + "/empty.png").error, "couldn't encode image");
  EXPECT_FALSE(fs::exists(dir + "/empty.png"));
}

// Runs `fn` as the unprivileged user "nobody" in a child process and
// returns what it answered.
std::string as_nobody(const std::function<std::string()>& fn) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    std::string answer = (setgid(65534) == 0 && setuid(65534) == 0) ? fn() : "could not become nobody";
    if (write(pipe_fds[1], answer.data(), answer.size()) < 0) _exit(1);
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string answer;
  char buf[256];
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<size_t>(n));
  close(pipe_fds[0]);
  waitpid(pid, nullptr, 0);
  return answer;
}

TEST_F(ImageFileTest, AFolderTheUserMayNotWriteIsRefusedWithTheSystemsReason) {
  // The folder belongs to root and is closed to others.
  fs::create_directories(dir + "/closed");
  fs::permissions(dir, fs::perms::all);
  fs::permissions(dir + "/closed", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  const std::string answer = as_nobody([&] {
    const WriteResult r = write_image_file(image, dir + "/closed/shot.png");
    return r.error.value_or("written");
  });
  EXPECT_EQ(answer, "Permission denied (os error 13)");
  EXPECT_TRUE(listing(dir + "/closed").empty());
}

TEST_F(ImageFileTest, AWriteThatFailsHalfwayLeavesTheOldFileAsItWas) {
  const std::string path = dir + "/shot.png";
  const std::string old(100, 'o');
  write_file(path, old);
  // Files may grow to 1 KiB only: the new image cannot be written whole.
  const ImageRef big = make_image(400, 400, [](uint32_t x, uint32_t y) { return 0xff000000u | noise(x, y); });
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const WriteResult r = write_image_file(big, path);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(r.error, "File too large (os error 27)");
  EXPECT_EQ(read_file(path), old);
  EXPECT_EQ(listing(dir), std::vector<std::string>{"shot.png"});
}

// Every name the file system takes can be written, new or over an old
// file, and saved as a new file: the temporary file's name is short.
TEST_F(ImageFileTest, NamesAsLongAsTheFileSystemAllowsAreWritten) {
  for (const size_t length : {243u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".png";
    const std::string path = dir + "/" + name;
    ASSERT_TRUE(write_image_file(image, path).ok());  // a new file
    ASSERT_TRUE(write_image_file(image, path).ok());  // over it
    const auto d = decode_png(read_file(path));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bgra, image_bgra(image));
    const std::string other = "s" + name.substr(1);
    EXPECT_EQ(save_image_as_new_file(image, dir, other), SaveOutcome::saved(dir + "/" + other));
    fs::remove(path);
    fs::remove(dir + "/" + other);
  }
  EXPECT_EQ(write_image_file(image, dir + "/" + std::string(252, 'n') + ".png").error,
            "File name too long (os error 36)");
  EXPECT_TRUE(listing(dir).empty());
}

// A character device or a pipe is written into as it is, never replaced,
// also through a link; a folder and a socket are refused with a reason,
// and a pipe whose reader goes away fails the write without ending the
// program.
TEST_F(ImageFileTest, DevicesAndPipesAreWrittenIntoOtherNodesRefused) {
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("fifo", dir + "/to-fifo");
  const std::string expected = *encode_image(image, false);

  ASSERT_TRUE(write_image_file(image, "/dev/null").ok());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  for (const std::string& path : {fifo, dir + "/to-fifo"}) {
    SCOPED_TRACE(path);
    PipeReader reader(fifo);
    ASSERT_TRUE(write_image_file(image, path).ok());
    EXPECT_EQ(reader.bytes(), expected);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir + "/to-fifo"));
  }
  {
    // The reader takes a few bytes and goes.
    PipeReader reader(fifo, 1);
    EXPECT_EQ(write_image_file(make_image(900, 900, [](uint32_t x, uint32_t y) { return 0xff000000u | noise(x, y); }),
                               fifo)
                  .error,
              "Broken pipe (os error 32)");
  }

  const BoundSocket sock(dir + "/sock");
  ASSERT_TRUE(sock.ok());
  EXPECT_EQ(write_image_file(image, dir + "/sock").error, "Is a socket, not a file");
  // Standard output can be a socket too (/dev/stdout leads there).
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  EXPECT_EQ(write_image_file(image, "/dev/fd/" + std::to_string(pair[0])).error, "Is a socket, not a file");
  close(pair[0]);
  close(pair[1]);
  fs::create_directory(dir + "/folder");
  EXPECT_EQ(write_image_file(image, dir + "/folder").error, "Is a directory (os error 21)");
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"fifo", "folder", "sock", "to-fifo"}));
}

}  // namespace
}  // namespace kv
