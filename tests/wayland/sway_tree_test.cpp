/*
 * Checks windows_of_sway_tree, which parses the JSON tree that sway reports and returns the
 * windows that can be seen, front to back, as WindowListEntry values, or nothing when the text is
 * not a usable tree. The first test parses a tree that mixes tiled, tabbed, floating, full-screen,
 * scratchpad and hidden-workspace windows and compares every field of the result. The second test
 * feeds malformed JSON, nesting that is too deep, an empty tree and a window with almost no
 * fields, and checks that failure (no list) is kept apart from an empty list and from a partial
 * entry.
 */
#include "platform/wayland/sway_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "wayland/window_list_checks.h"

namespace kv {
namespace {

// A tree as sway sends it (trimmed to the fields read), two outputs: on
// the first a tabbed pair beside a terminal with a title bar, and two
// floating windows; on the second a full-screen XWayland window over a
// tiled one; a window in the scratchpad, and one on a hidden workspace.
constexpr const char* kTree = R"({
 "id": 1, "type": "root", "name": "root", "rect": {"x": 0, "y": 0, "width": 2880, "height": 1080},
 "nodes": [
  {"id": 2, "type": "output", "name": "__i3", "nodes": [
    {"id": 3, "type": "workspace", "name": "__i3_scratch", "nodes": [], "floating_nodes": [
      {"id": 4, "type": "floating_con", "name": "Stashed", "pid": 40, "visible": false, "app_id": "notes",
       "rect": {"x": 10, "y": 10, "width": 300, "height": 300},
       "window_rect": {"x": 0, "y": 0, "width": 300, "height": 300}}]}]},
  {"id": 5, "type": "output", "name": "HEADLESS-1", "rect": {"x": 0, "y": 0, "width": 960, "height": 540}, "nodes": [
    {"id": 6, "type": "workspace", "name": "1", "nodes": [
      {"id": 7, "type": "con", "layout": "tabbed", "pid": null, "nodes": [
        {"id": 8, "type": "con", "name": "Tab shown", "pid": 80, "visible": true, "app_id": "org.example.Browser",
         "rect": {"x": 0, "y": 20, "width": 480, "height": 520},
         "window_rect": {"x": 0, "y": 0, "width": 480, "height": 520}},
        {"id": 9, "type": "con", "name": "Tab hidden", "pid": 90, "visible": false, "app_id": "org.example.Browser",
         "rect": {"x": 0, "y": 20, "width": 480, "height": 520},
         "window_rect": {"x": 0, "y": 0, "width": 480, "height": 520}}]},
      {"id": 10, "type": "con", "name": "Caf\u00e9 \ud83d\ude00 \"menu\"", "pid": 100, "visible": true,
       "app_id": "foot", "rect": {"x": 480, "y": 0, "width": 480, "height": 540},
       "window_rect": {"x": 2, "y": 22, "width": 476, "height": 516}}],
     "floating_nodes": [
      {"id": 11, "type": "floating_con", "name": "Below", "pid": 110, "visible": true, "app_id": "kv-test-window",
       "rect": {"x": 100.5, "y": 80, "width": 300, "height": 200},
       "window_rect": {"x": 0, "y": 0, "width": 300, "height": 200}},
      {"id": 12, "type": "floating_con", "name": "Above", "pid": 120, "visible": true, "app_id": "kv-test-window",
       "rect": {"x": 150, "y": 120, "width": 300, "height": 200},
       "window_rect": {"x": 0, "y": 0, "width": 300, "height": 200}}]},
    {"id": 13, "type": "workspace", "name": "2", "nodes": [
      {"id": 14, "type": "con", "name": "Elsewhere", "pid": 140, "visible": false, "app_id": "mail",
       "rect": {"x": 0, "y": 0, "width": 960, "height": 540},
       "window_rect": {"x": 0, "y": 0, "width": 960, "height": 540}}], "floating_nodes": []}]},
  {"id": 15, "type": "output", "name": "HEADLESS-2", "rect": {"x": 960, "y": 0, "width": 1920, "height": 1080}, "nodes": [
    {"id": 16, "type": "workspace", "name": "3", "nodes": [
      {"id": 17, "type": "con", "name": "Tiled", "pid": 170, "visible": true, "app_id": "editor",
       "fullscreen_mode": 0, "rect": {"x": 960, "y": 0, "width": 1920, "height": 1080},
       "window_rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
      {"id": 18, "type": "con", "name": "Game", "pid": 180, "visible": true, "app_id": null,
       "window_properties": {"class": "XGame", "instance": "xgame"}, "fullscreen_mode": 1,
       "rect": {"x": 960, "y": 0, "width": 1920, "height": 1080},
       "window_rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}}], "floating_nodes": []}]}
 ],
 "floating_nodes": []
})";

TEST(SwayTree, VisibleWindowsFrontToBackWithTheirContentAppIdAndTitle) {
  // Only the six windows below come back. Stashed, Tab hidden and Elsewhere are dropped because
  // they have "visible": false, and container 7 is dropped because it is a layout node with no pid
  // or name.
  const auto windows = windows_of_sway_tree(kTree);
  ASSERT_TRUE(windows);
  // Pids are held as doubles here, next to the coordinates, so that each row is one flat
  // initialiser.
  struct Expected {
    std::string title, owner;
    double pid, x, y, width, height;
  } expected[] = {
      {"Game", "XGame", 180, 960, 0, 1920, 1080},  // full screen: in front of everything
      {"Above", "kv-test-window", 120, 150, 120, 300, 200},
      {"Below", "kv-test-window", 110, 100.5, 80, 300, 200},
      {"Tab shown", "org.example.Browser", 80, 0, 20, 480, 520},
      {"Caf\xc3\xa9 \xf0\x9f\x98\x80 \"menu\"", "foot", 100, 482, 22, 476, 516},  // inside its title bar and borders
      {"Tiled", "editor", 170, 960, 0, 1920, 1080},
  };
  // The order is front to back: the full-screen window first, even though it comes last in the
  // tree, then the floating windows with the later one (Above) before the earlier one (Below),
  // then the tiled ones in tree order.
  ASSERT_EQ(windows->size(), std::size(expected));
  for (size_t i = 0; i < windows->size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    // Game has a null app_id, so its owner comes from window_properties' class, XGame. Café's
    // bounds are its rect shifted by its window_rect, 480+2 = 482 and 0+22 = 22, sized 476 by 516.
    // Below keeps its fractional x of 100.5.
    const WindowListEntry& w = (*windows)[i];
    EXPECT_EQ(w.title, expected[i].title);
    EXPECT_EQ(w.owner_name, expected[i].owner);
    EXPECT_EQ(w.owner_pid, expected[i].pid);
    // Every entry comes back on layer 0.
    EXPECT_EQ(w.layer, 0.0);
    ASSERT_TRUE(w.bounds);
    EXPECT_EQ(w.bounds->x, expected[i].x);
    EXPECT_EQ(w.bounds->y, expected[i].y);
    EXPECT_EQ(w.bounds->width, expected[i].width);
    EXPECT_EQ(w.bounds->height, expected[i].height);
  }
}

TEST(SwayTree, AnswersThatAreNotATreeGiveNoListAndOddWindowsLackOnlyWhatTheyLack) {
  // Each input has to fail: empty text, text that is not JSON, a top-level array, a cut-off
  // object, text after the value, a lone high surrogate, a raw tab inside a string, a minus sign
  // with no digits and a misspelled literal.
  for (const char* bad : {"", "not json", "[]", "{\"nodes\": [", "{\"a\": 1} trailing", "{\"a\": \"\\ud800\"}",
                          "{\"a\": \"tab\tinside\"}", "{\"a\": -}", "{\"a\": tru}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(windows_of_sway_tree(bad));
  }
  // Nesting far deeper than any tree: refused, without running out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The brackets are balanced, so only the depth causes the refusal.
  EXPECT_FALSE(windows_of_sway_tree("{\"nodes\": " + deep + "}"));

  // A root with no nodes is a valid tree and gives an empty list, not a failure.
  const auto empty = windows_of_sway_tree(R"({"type": "root", "nodes": [], "floating_nodes": []})");
  ASSERT_TRUE(empty);
  // The title escapes in the first test are decoded to UTF-8, with the surrogate pair becoming a
  // single four-byte character.
  EXPECT_TRUE(empty->empty());
  // A window without a rectangle, app id or title keeps its place and pid;
  // what it lacks stays unknown (and the capture leaves it out).
  EXPECT_TRUE(only_a_bare_window_of(windows_of_sway_tree(R"({"nodes": [{"pid": 7, "visible": true}]})"), 7));
}

}  // namespace
}  // namespace kv
