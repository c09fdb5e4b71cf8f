/*
 * Walks sway's GET_TREE JSON and turns each visible window node into a window list entry. collect
 * descends recursively through nodes and floating_nodes, sorting windows into full-screen and
 * other lists. windows_of_sway_tree then joins the two lists with the full-screen windows first.
 */
#include "platform/wayland/sway_tree.h"

#include <string>

#include "platform/wayland/json_value.h"

namespace kv {
namespace {

// A node counts as a window when it has a pid field that reads as a number; other nodes are
// descended into instead.
bool is_window(const Json& node) { return node.field("pid") && node.number_at("pid"); }

WindowListEntry entry_of(const Json& node) {
  WindowListEntry e;
  e.layer = 0;
  e.owner_pid = node.number_at("pid");
  e.title = node.text_at("name").value_or("");
  e.owner_name = node.text_at("app_id");
  // When there is no app_id, the name falls back to window_properties.class.
  if (!e.owner_name)
    if (const Json* props = node.field("window_properties")) e.owner_name = props->text_at("class");
  // The content: window_rect lies within rect, from its corner.
  const Json* rect = node.field("rect");
  const Json* content = node.field("window_rect");
  if (rect && content) {
    const auto x = rect->number_at("x"), y = rect->number_at("y");
    const auto cx = content->number_at("x"), cy = content->number_at("y");
    WindowBoundsEntry b;
    // The content origin is rect's corner plus window_rect's offset: rect at (100, 50) and
    // window_rect at (2, 30) give (102, 80). A missing coordinate leaves only that one unset.
    if (x && cx) b.x = *x + *cx;
    if (y && cy) b.y = *y + *cy;
    b.width = content->number_at("width");
    b.height = content->number_at("height");
    e.bounds = b;
  }
  return e;
}

// The visible windows under `node`, front-most first: floating ones from
// the top, then tiled ones; full-screen ones go to `fullscreen`, which
// covers all of them.
void collect(const Json& node, std::vector<WindowListEntry>& fullscreen, std::vector<WindowListEntry>& out,
             int depth) {
  // The depth bound of 64 stops recursion on an overly nested tree.
  if (depth > 64) return;
  if (node.text_at("type") == "output" && node.text_at("name") == "__i3") return;  // the scratchpad
  if (is_window(node)) {
    // A hidden window stops here too, and its subtree is never walked.
    if (node.bool_at("visible")) (node.number_at("fullscreen_mode").value_or(0) > 0 ? fullscreen : out).push_back(entry_of(node));
    return;
  }
  if (const Json* list = node.field("floating_nodes"))
    for (auto it = list->items.rbegin(); it != list->items.rend(); ++it) collect(*it, fullscreen, out, depth + 1);
  if (const Json* list = node.field("nodes"))
    for (const Json& child : list->items) collect(child, fullscreen, out, depth + 1);
}

}  // namespace

std::optional<std::vector<WindowListEntry>> windows_of_sway_tree(std::string_view json) {
  const std::optional<Json> root = parse_json(json);
  if (!root || root->kind != Json::Kind::Object) return std::nullopt;
  std::vector<WindowListEntry> fullscreen, out;
  collect(*root, fullscreen, out, 0);
  // Full-screen windows are placed ahead of all the others.
  fullscreen.insert(fullscreen.end(), out.begin(), out.end());
  return fullscreen;
}

}  // namespace kv
