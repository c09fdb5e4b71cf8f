// Application icons read from a private Xvfb: a window's own icon, else the
// lookup by class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/x11_application_icons.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

using testing::TestWindowSpec;
using testing::XvfbOptions;
using testing::XvfbSession;

// ASSERT_TRUE returns from this function only; the caller carries on with the icon unset.
void set_icon(XvfbSession& x, xcb_window_t w, const std::vector<uint32_t>& values) {
  xcb_intern_atom_reply_t* a =
      xcb_intern_atom_reply(x.connection(), xcb_intern_atom(x.connection(), 0, 12, "_NET_WM_ICON"), nullptr);
  ASSERT_TRUE(a);
  xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, w, a->atom, XCB_ATOM_CARDINAL, 32,
                      static_cast<uint32_t>(values.size()), values.data());
  free(a);
  // Syncs so the property is on the server before the icon is read.
  x.sync();
}

// Builds the _NET_WM_ICON form: width, height, then one ARGB value per pixel. A 48-pixel icon is 2
// + 2304 values.
std::vector<uint32_t> one_icon(uint32_t size, uint32_t argb) {
  std::vector<uint32_t> v{size, size};
  v.insert(v.end(), size_t{size} * size, argb);
  return v;
}

TEST(ApplicationIcons, TheWindowsOwnIconElseTheClassLookup) {
  // Runs once without and once with a window manager.
  for (bool window_manager : {false, true}) {
    XvfbOptions o;
    o.window_manager = window_manager;
    XvfbSession x(o);
    auto spec = [](const char* cls, uint32_t pid) {
      TestWindowSpec s;
      s.wm_class = cls;
      s.pid = pid;
      return s;
    };
    // Two windows share the class Painter but differ in pid, so only a match by pid picks the
    // green icon.
    const TestWindowSpec painter = spec("Painter", 4242), other = spec("Painter", 777), plain = spec("Plain", 4343);
    const xcb_window_t pw = x.create_window(painter), ow = x.create_window(other);
    x.create_window(plain);
    set_icon(x, pw, one_icon(48, 0xff00ff00));
    set_icon(x, ow, one_icon(48, 0xffff0000));

    std::vector<std::string> asked;
    // The class lookup records each class it is asked for and finds nothing, so any icon returned
    // comes from a window.
    X11ApplicationIcons icons(
        [&](const std::string& cls) -> ImageRef {
          asked.push_back(cls);
          return nullptr;
        },
        x.display());
    ImageRef icon = icons.icon_for(4242, "Painter");
    ASSERT_TRUE(icon) << window_manager;
    EXPECT_EQ(icon->width(), 48u);
    EXPECT_TRUE(icon->is_bgra_premultiplied());
    // BGRA order: green 0xff00ff00 puts 255 in byte 1 and 0 in byte 2, while the red window would
    // put 255 in byte 2.
    EXPECT_EQ(icon->bytes()[1], 255) << "green: the window of that process, not the other";
    EXPECT_EQ(icon->bytes()[2], 0);
    EXPECT_TRUE(asked.empty());
    // The window manager gives windows without an icon one of its own; the
    // rest is about a session without one.
    if (window_manager) continue;

    EXPECT_FALSE(icons.icon_for(4343, "Plain"));
    EXPECT_FALSE(icons.icon_for(5000, "Nobody"));
    EXPECT_EQ(asked, (std::vector<std::string>{"Plain", "Nobody"})) << "no icon of its own: the class decides";
    // With pid 0 and an empty class there is nothing to look up, so the lookup is not called.
    EXPECT_FALSE(icons.icon_for(0, ""));
    EXPECT_EQ(asked.size(), 2u) << "nothing to look up by";
  }
}

TEST(ApplicationIcons, NoServerMeansNoWindowIcon) {
  int calls = 0;
  X11ApplicationIcons icons(
      [&](const std::string&) -> ImageRef {
        ++calls;
        return nullptr;
      },
      ":9999");
  EXPECT_FALSE(icons.icon_for(1, "Anything"));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kv
