// The window list of a private Xvfb, with and without a window manager.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/x11/x11_window_list.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

using testing::TestWindowSpec;
using testing::WindowGeometry;
using testing::XvfbOptions;
using testing::XvfbSession;

TestWindowSpec spec(const char* cls, int x, int y, int w, int h) {
  TestWindowSpec s;
  s.wm_class = cls;
  s.wm_instance = "inst";
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  return s;
}

std::vector<std::string> names_of(const std::vector<WindowListEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.owner_name.value_or("(none)"));
  return out;
}

// The names of the layer-0 windows, in list order.
std::vector<std::string> normal_names_of(const std::vector<WindowListEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list)
    if (e.layer == 0) out.push_back(e.owner_name.value_or("(none)"));
  return out;
}

const WindowListEntry* find(const std::vector<WindowListEntry>& list, const std::string& name) {
  for (const auto& e : list)
    if (e.owner_name == name) return &e;
  return nullptr;
}

// Expected bounds in points: root pixels through the screen map below.
WindowBoundsEntry bounds(double x, double y, double w, double h) { return {x, y, w, h}; }

void expect_bounds(const WindowListEntry* e, const WindowBoundsEntry& want) {
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->bounds);
  EXPECT_EQ(e->bounds->x, want.x);
  EXPECT_EQ(e->bounds->y, want.y);
  EXPECT_EQ(e->bounds->width, want.width);
  EXPECT_EQ(e->bounds->height, want.height);
}

// LEFT at scale 1, RIGHT (native x 640) at scale 2.
ScreenMap scaled_right_map() {
  return {{{0, 0, 640, 480}, {0, 0, 640, 480}, 1}, {{640, 0, 320, 240}, {640, 0, 640, 480}, 2}};
}

TEST(WindowList, ManagedWindowsFrontToBackWithTheirFrames) {
  XvfbOptions o;
  o.width = 1280;
  o.height = 480;
  o.two_monitors = true;
  o.window_manager = true;
  XvfbSession x(o);

  auto a = spec("Alpha", 50, 60, 200, 150);
  a.pid = 4242;
  a.title = "Alpha window";
  a.opacity = 0.5;
  const auto wa = x.create_window(a);
  auto b = spec("Beta", 100, 100, 200, 150);
  b.pid = 4243;
  b.title = "B\xc3\xaata";  // UTF-8 through _NET_WM_NAME
  x.create_window(b);
  auto r = spec("Right", 800, 100, 100, 80);
  r.pid = 4244;
  const auto wr = x.create_window(r);
  auto d = spec("Dock", 0, 440, 640, 40);
  d.type = "_NET_WM_WINDOW_TYPE_DOCK";
  x.create_window(d);
  auto desk = spec("Desktop", 0, 0, 1280, 480);
  desk.type = "_NET_WM_WINDOW_TYPE_DESKTOP";
  x.create_window(desk);
  const auto wh = x.create_window(spec("Hidden", 300, 200, 100, 100));
  x.iconify_window(wh);
  auto u = spec("Unmapped", 300, 300, 100, 100);
  u.map = false;
  x.create_window(u);
  // Managers that keep hidden windows mapped, and windows of another
  // desktop, as such a manager would mark them.
  const auto wmh = x.create_window(spec("MappedHidden", 320, 220, 100, 100));
  x.set_atom_property(wmh, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
  const auto wod = x.create_window(spec("OtherDesktop", 340, 240, 100, 100));
  x.set_cardinal_property(wod, "_NET_WM_DESKTOP", 1);
  const auto wall = x.create_window(spec("AllDesktops", 360, 260, 100, 100));
  x.set_cardinal_property(wall, "_NET_WM_DESKTOP", 0xffffffff);

  X11WindowList list(scaled_right_map, x.display());
  auto windows = list.on_screen_windows();
  ASSERT_TRUE(windows);
  auto names = names_of(*windows);
  for (const char* absent : {"Hidden", "Unmapped", "Desktop", "MappedHidden", "OtherDesktop"})
    EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent << " listed";

  // Newest on top among normal windows; the dock is listed with its layer.
  EXPECT_EQ(normal_names_of(*windows), (std::vector<std::string>{"AllDesktops", "Right", "Beta", "Alpha"}));
  const WindowListEntry* dock = find(*windows, "Dock");
  ASSERT_TRUE(dock);
  EXPECT_EQ(dock->layer, 20);

  const WindowListEntry* ea = find(*windows, "Alpha");
  ASSERT_TRUE(ea);
  EXPECT_EQ(ea->owner_pid, 4242);
  EXPECT_EQ(ea->title, "Alpha window");
  ASSERT_TRUE(ea->alpha);
  EXPECT_NEAR(*ea->alpha, 0.5, 1e-6);
  const WindowListEntry* eb = find(*windows, "Beta");
  ASSERT_TRUE(eb);
  EXPECT_EQ(eb->owner_pid, 4243);
  EXPECT_EQ(eb->title, "B\xc3\xaata");
  EXPECT_FALSE(eb->alpha);

  // The bounds are the frame the manager drew around each window.
  const WindowGeometry ga = x.top_level_geometry(wa), gr = x.top_level_geometry(wr);
  EXPECT_GT(ga.height, 150) << "framed, with a title bar";
  expect_bounds(ea, bounds(ga.x, ga.y, ga.width, ga.height));
  // On RIGHT, scale 2: half the pixels, from RIGHT's native top-left.
  expect_bounds(find(*windows, "Right"),
                bounds(640 + (gr.x - 640) / 2.0, gr.y / 2.0, gr.width / 2.0, gr.height / 2.0));

  // Raising a window puts it in front.
  x.raise_window(wa);
  XvfbSession::wait_until([&] {
    windows = list.on_screen_windows();
    return windows && normal_names_of(*windows).front() == "Alpha";
  });
  ASSERT_TRUE(windows);
  EXPECT_EQ(normal_names_of(*windows), (std::vector<std::string>{"Alpha", "AllDesktops", "Right", "Beta"}));
}

TEST(WindowList, WithoutAManagerTheMappedChildrenOfTheRoot) {
  XvfbOptions o;
  o.width = 640;
  o.height = 480;
  XvfbSession x(o);
  const auto wa = x.create_window(spec("A", 10, 20, 100, 50));
  auto b = spec("B", 30, 40, 100, 50);
  b.pid = 77;
  x.create_window(b);
  auto plain = spec("", 50, 60, 100, 50);  // no properties at all
  x.create_window(plain);
  auto popup = spec("Popup", 70, 80, 120, 30);
  popup.override_redirect = true;
  x.create_window(popup);
  auto hidden = spec("Unmapped", 0, 0, 100, 100);
  hidden.map = false;
  x.create_window(hidden);
  x.raise_window(wa);

  X11WindowList list({}, x.display());
  auto windows = list.on_screen_windows();
  ASSERT_TRUE(windows);
  // Stacking order, not creation order: A was raised last.
  EXPECT_EQ(names_of(*windows), (std::vector<std::string>{"A", "Popup", "(none)", "B"}));
  ASSERT_EQ(windows->size(), 4u);
  const auto& a = (*windows)[0];
  EXPECT_EQ(a.layer, 0);
  expect_bounds(&a, bounds(10, 20, 100, 50));
  EXPECT_FALSE(a.owner_pid);
  EXPECT_NE((*windows)[1].layer, 0) << "override-redirect";
  const auto& none = (*windows)[2];
  EXPECT_EQ(none.layer, 0);
  EXPECT_FALSE(none.owner_name);
  EXPECT_EQ(none.title, "");
  EXPECT_EQ((*windows)[3].owner_pid, 77);
  expect_bounds(&(*windows)[3], bounds(30, 40, 100, 50));
}

TEST(WindowList, NoneWithoutAnXServer) {
  X11WindowList list({}, ":65534");
  EXPECT_FALSE(list.on_screen_windows());
}

}  // namespace
}  // namespace kv
