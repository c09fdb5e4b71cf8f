/*
 * Runs a headless sway compositor for tests. start() prepares a temporary folder with a clear
 * cursor theme, a wallpaper per output and a config, then starts sway as nobody in its own process
 * group and waits for its sockets. It then creates the session pointer and a held wtype keyboard,
 * and waits until grim captures show every wallpaper. stop() undoes whatever steps happened, last
 * first; both the destructor and a failing start() run it. env_ is the client environment used to
 * run grim, wtype, wl-paste and swaymsg; windows are found and placed through swaymsg's tree.
 */
#include "support/wayland_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "support/spawn_logged.h"
#include "support/wayland_input.h"

extern char** environ;

namespace kv::testing {
namespace {

namespace fs = std::filesystem;

// "nobody" and its group on Debian.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// A P6 file as grim writes it.
std::optional<Frame> parse_ppm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return std::nullopt;
  // Skips the single whitespace byte after the maximum value, so tellg is where the pixel bytes
  // begin.
  in.get();
  const size_t offset = static_cast<size_t>(in.tellg());
  if (bytes.size() < offset + size_t(w) * size_t(h) * 3) return std::nullopt;
  Frame f;
  f.width = w, f.height = h;
  f.rgb.resize(size_t(w) * size_t(h));
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + offset);
  // Packed as 0xRRGGBB, the form wallpaper_pixel returns; bytes 1e 32 03 become 0x1e3203.
  for (size_t i = 0; i < f.rgb.size(); ++i, p += 3) f.rgb[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return f;
}

// A cursor theme whose pointers are one clear pixel: a headless output
// draws the compositor's cursor into its frames, and so into every capture.
void write_clear_cursor_theme(const std::string& folder) {
  // Appends v little-endian, one byte at a time.
  const auto u32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
  };
  // An Xcursor file: its header, one table entry, one 1x1 image.
  constexpr uint32_t kImage = 0xfffd0002u, kSize = 24;
  std::string file = "Xcur";
  u32(file, 16), u32(file, 0x10000), u32(file, 1);
  u32(file, kImage), u32(file, kSize), u32(file, 16 + 12);
  for (uint32_t v : {36u, kImage, kSize, 1u, 1u, 1u, 0u, 0u, 0u, 0u}) u32(file, v);
  const std::string cursors = folder + "/kv-clear/cursors";
  fs::create_directories(cursors);
  for (const char* name : {"default", "left_ptr"}) {
    write_file(cursors + "/" + name, file);
    ::chmod((cursors + "/" + name).c_str(), 0644);
  }
  // The theme must stay readable for sway, which runs as nobody.
  for (const std::string& dir : {folder, folder + "/kv-clear", cursors}) ::chmod(dir.c_str(), 0755);
}

}  // namespace

uint32_t WaylandSession::wallpaper_pixel(size_t i, int x, int y) {
  // Bands of colour, a grid of one-pixel lines and a patch of fine
  // checks: any shift, flip or scaling of a copy shows.
  const uint32_t ux = uint32_t(x), uy = uint32_t(y);
  // Example: any x = 97 or y = 178 lies on a grid line.
  if (ux % 97 == 0 || uy % 89 == 0) return 0xf0f0f0;
  // Checks fill x 24..31, 80..87, ... where y is 16..23, 56..63, ..., alternating pixel by pixel
  // with the parity of x ^ y.
  if (ux / 8 % 7 == 3 && uy / 8 % 5 == 2) return ((ux ^ uy) & 1) ? 0x101010 : 0xe8e8e8;
  // Red and blue depend on the output index, so outputs differ. Example: i = 0, x = 10, y = 5
  // gives r 30, g 50, b 3, that is 0x1e3203.
  const uint32_t r = (ux * 3 + uint32_t(i) * 90) & 0xff, g = (uy * 2 + 40) & 0xff, b = ((ux + uy) / 4 + uint32_t(i) * 60) & 0xff;
  return r << 16 | g << 8 | b;
}

WaylandSession::WaylandSession(const WaylandSessionOptions& options) : outputs_(options.outputs) {
  // A destructor does not run when a constructor throws, so stop() here releases whatever start()
  // had already set up.
  try {
    start();
  } catch (...) {
    stop();
    throw;
  }
}

WaylandSession::~WaylandSession() { stop(); }

void WaylandSession::start() {
  char tmpl[] = "/tmp/kv-wayland.XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  temp_dir_ = tmpl;
  // sway's user must reach its files and its runtime folder.
  ::chmod(temp_dir_.c_str(), 0755);
  server_runtime_dir_ = temp_dir_ + "/sway-runtime";
  client_runtime_dir_ = temp_dir_ + "/client-runtime";
  fs::create_directory(server_runtime_dir_);
  fs::create_directory(client_runtime_dir_);
  // The compositor's runtime folder belongs to nobody with mode 0700, because sway runs as nobody;
  // the clients get a separate one.
  if (::chown(server_runtime_dir_.c_str(), kNobody, kNogroup) != 0) throw std::runtime_error("chown failed");
  ::chmod(server_runtime_dir_.c_str(), 0700);
  ::chmod(client_runtime_dir_.c_str(), 0700);
  log_path_ = temp_dir_ + "/sway.log";

  std::ostringstream config;
  write_clear_cursor_theme(temp_dir_ + "/icons");
  // Test windows with that app_id float without a border, so an absolute move places them exactly.
  config << "xwayland disable\n"
            "seat seat0 xcursor_theme kv-clear 24\n"
            "for_window [app_id=\"^kv-test-window$\"] floating enable, border none\n";
  for (size_t i = 0; i < outputs_.size(); ++i) {
    const WaylandOutputSpec& o = outputs_[i];
    QImage wallpaper(o.width, o.height, QImage::Format_RGB32);
    for (int y = 0; y < o.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(wallpaper.scanLine(y));
      // Opaque alpha added to each pixel of the RGB32 image.
      for (int x = 0; x < o.width; ++x) row[x] = 0xff000000u | wallpaper_pixel(i, x, y);
    }
    const std::string file = temp_dir_ + "/wallpaper-" + std::to_string(i + 1) + ".png";
    if (!wallpaper.save(QString::fromStdString(file), "PNG", 100)) throw std::runtime_error("cannot write " + file);
    ::chmod(file.c_str(), 0644);
    config << "output " << output_name(i) << " resolution " << o.width << "x" << o.height << " position " << o.x
           << " " << o.y << " scale " << o.scale << " bg " << file << " stretch\n";
  }
  const std::string config_path = temp_dir_ + "/sway.config";
  write_file(config_path, config.str());
  ::chmod(config_path.c_str(), 0644);

  // sway gets exactly this environment: the headless backend with one output per spec, the pixman
  // renderer and no input devices.
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + server_runtime_dir_,
                               "HOME=" + temp_dir_,
                               "PATH=/usr/local/bin:/usr/bin:/bin",
                               "WLR_BACKENDS=headless",
                               "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs_.size()),
                               "WLR_LIBINPUT_NO_DEVICES=1",
                               "WLR_RENDERER=pixman",
                               "XCURSOR_PATH=" + temp_dir_ + "/icons"};
  // No direct scan-out: headless outputs would take a fullscreen window's
  // buffer as it is, and grim would read the frame from before it.
  std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                "/usr/bin/sway",    "-D",             "noscanout",
                                "-c",               config_path};
  // A group of its own, so that one signal ends sway and swaybg.
  sway_ = spawn_logged(argv, env, log_path_, ProcessGroup::own);
  if (sway_ <= 0) throw std::runtime_error("cannot start sway");

  // Both sockets are found by name prefix; up to 20 seconds are allowed.
  const bool listening = wait_until(
      [&] {
        for (const auto& entry : fs::directory_iterator(server_runtime_dir_)) {
          const std::string name = entry.path().filename().string();
          if (entry.is_socket() && name.starts_with("wayland-")) socket_ = entry.path().string();
          if (entry.is_socket() && name.starts_with("sway-ipc")) sway_socket_ = entry.path().string();
        }
        return !socket_.empty() && !sway_socket_.empty();
      },
      20);
  if (!listening) throw std::runtime_error("sway did not start:\n" + log_tail());

  // Entries that start with "-" name variables to remove, not to set.
  env_ = {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + client_runtime_dir_, "XDG_SESSION_TYPE=wayland",
          "SWAYSOCK=" + sway_socket_, "-DISPLAY", "-QT_QPA_PLATFORM"};
  // A seat without a keyboard gains one with each wtype, and a client gets
  // its keyboard's focus only then, with wtype's first key already down:
  // a virtual keyboard held for the whole session keeps the seat's keyboard
  // (as a real one would), and keys typed later arrive as presses.
  pointer_ = std::make_unique<VirtualPointer>(*this);
  // wtype sleeps for a day after starting, so the seat keeps a keyboard for the whole session.
  keyboard_ = spawn_client({"/usr/bin/wtype", "-s", "86400000"});
  if (keyboard_ <= 0) throw std::runtime_error("cannot start wtype");
  // Ready once every output shows its wallpaper (swaybg has drawn).
  for (size_t i = 0; i < outputs_.size(); ++i) {
    const WaylandOutputSpec& o = outputs_[i];
    const bool drawn = wait_until(
        [&] {
          // A failed grab counts as not drawn yet, and waiting goes on.
          const std::optional<Frame> f = grab(i);
          return f && f->width == o.width && f->height == o.height &&
                 f->at(o.width / 3, o.height / 3) == wallpaper_pixel(i, o.width / 3, o.height / 3) &&
                 f->at(o.width - 2, o.height - 2) == wallpaper_pixel(i, o.width - 2, o.height - 2);
        },
        30);
    if (!drawn) throw std::runtime_error("output " + output_name(i) + " never showed its wallpaper:\n" + log_tail());
  }
}

void WaylandSession::stop() {
  // The pointer disconnects first, while the compositor is still there. Each step resets its
  // member, so a second call does nothing.
  pointer_.reset();
  if (keyboard_ > 0) {
    ::kill(keyboard_, SIGKILL);
    ::waitpid(keyboard_, nullptr, 0);
    keyboard_ = -1;
  }
  if (sway_ > 0) {
    ::kill(-sway_, SIGTERM);
    if (!reap_within(sway_, 5)) {
      ::kill(-sway_, SIGKILL);
      ::waitpid(sway_, nullptr, 0);
    }
    sway_ = -1;
  }
  if (!temp_dir_.empty()) {
    std::error_code ec;
    fs::remove_all(temp_dir_, ec);
    temp_dir_.clear();
  }
}

std::string WaylandSession::log_tail() const {
  const std::string log = read_file(log_path_);
  // Only the last 3000 bytes, to keep error messages short.
  return log.size() > 3000 ? log.substr(log.size() - 3000) : log;
}

void WaylandSession::export_environment() const {
  for (const std::string& e : env_) {
    if (e.starts_with("-")) {
      ::unsetenv(e.c_str() + 1);
    } else {
      // The name is everything before the first '=', the value everything after it.
      const size_t eq = e.find('=');
      ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
  }
}

pid_t WaylandSession::spawn_client(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                                   const std::string& log) const {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    // These are dropped from the inherited environment; env_ or `extra` may set them again, but
    // HOME only when `extra` has it.
    if (v.starts_with("DISPLAY=") || v.starts_with("HOME=") || v.starts_with("QT_QPA_PLATFORM=") ||
        v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("XDG_SESSION_TYPE="))
      continue;
    env.emplace_back(v);
  }
  // `extra` wins over the session's own.
  const auto in_extra = [&](const std::string& e) {
    // Example: "WAYLAND_DISPLAY=/tmp/..." gives the name "WAYLAND_DISPLAY=", so an `extra` entry
    // such as a refusing compositor's socket replaces the session's.
    const std::string name = e.substr(0, e.find('=') + 1);
    for (const std::string& x : extra)
      if (x.starts_with(name)) return true;
    return false;
  };
  for (const std::string& e : env_)
    if (!e.starts_with("-") && !in_extra(e)) env.push_back(e);
  env.insert(env.end(), extra.begin(), extra.end());
  return spawn_logged(argv, env, log, ProcessGroup::inherit);
}

CommandOutcome WaylandSession::run(const std::vector<std::string>& argv, double timeout_seconds) const {
  return run_command(argv, env_, "", timeout_seconds);
}

std::optional<Frame> WaylandSession::grab(size_t i) const {
  // grim writes a binary PPM of that one output to standard output.
  const CommandOutcome r = run({"/usr/bin/grim", "-t", "ppm", "-o", output_name(i), "-"});
  if (r.status != 0) return std::nullopt;
  return parse_ppm(r.out);
}

bool WaylandSession::wtype(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"/usr/bin/wtype"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv).status == 0;
}

std::optional<std::string> WaylandSession::clipboard(const std::string& mime_type) const {
  // Types are listed first, so a type that is not offered gives nullopt without a paste attempt.
  const CommandOutcome types = run({"/usr/bin/wl-paste", "--list-types"}, 10);
  if (types.status != 0) return std::nullopt;
  std::istringstream lines(types.out);
  bool offered = false;
  for (std::string line; std::getline(lines, line);) offered = offered || line == mime_type;
  if (!offered) return std::nullopt;
  const CommandOutcome r = run({"/usr/bin/wl-paste", "--no-newline", "--type", mime_type}, 20);
  if (r.status != 0) return std::nullopt;
  return r.out;
}

bool WaylandSession::swaymsg(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"/usr/bin/swaymsg"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv).status == 0;
}

pid_t WaylandSession::open_window(const std::vector<std::string>& argv, int x, int y) const {
  // Each window gets a numbered log, kept by pid for window_output().
  const std::string log = temp_dir_ + "/window-" + std::to_string(++windows_) + ".log";
  const pid_t pid = spawn_client(argv, {}, log);
  if (pid <= 0 || argv.size() < 2) return -1;
  window_logs_[pid] = log;
  // argv[1] is the title the window is looked up by.
  const std::string& title = argv[1];
  const auto shown = [&] { return read_file(log).find("ready") != std::string::npos && window_rect(title); };
  // If the window never shows its title within 20 seconds, the pid is still returned, unmoved, so
  // its log can still be read.
  if (!wait_until(shown, 20)) return pid;
  swaymsg({"[title=\"^" + title + "$\"]", "move", "absolute", "position", std::to_string(x), std::to_string(y)});
  wait_until([&] {
    const auto r = window_rect(title);
    return r && (*r)[0] == x && (*r)[1] == y;
  });
  return pid;
}

std::string WaylandSession::window_output(pid_t pid) const {
  const auto it = window_logs_.find(pid);
  return it == window_logs_.end() ? std::string() : read_file(it->second);
}

std::optional<std::array<int, 4>> WaylandSession::window_rect(const std::string& title) const {
  const CommandOutcome r = run({"/usr/bin/swaymsg", "-r", "-t", "get_tree"});
  if (r.status != 0) return std::nullopt;
  // A depth-first walk of sway's tree through tiled and floating children.
  std::vector<QJsonObject> todo{QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()};
  while (!todo.empty()) {
    const QJsonObject node = todo.back();
    todo.pop_back();
    // Requiring "pid" limits matches to client windows.
    if (node.value("name").toString().toStdString() == title && node.contains("pid")) {
      const QJsonObject rect = node.value("rect").toObject();
      return std::array<int, 4>{rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                                rect.value("height").toInt()};
    }
    for (const char* key : {"nodes", "floating_nodes"})
      for (const QJsonValue& child : node.value(key).toArray()) todo.push_back(child.toObject());
  }
  return std::nullopt;
}

bool WaylandSession::wait_until(const std::function<bool()>& condition, double timeout_seconds) {
  // The condition is checked before the deadline, so it runs at least once even with a timeout of
  // zero.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace kv::testing
