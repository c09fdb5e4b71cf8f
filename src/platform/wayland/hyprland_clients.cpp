/*
 * Parses the clients and monitors JSON and collects the ids of the workspaces the monitors show.
 * It keeps the clients visible on those workspaces and ranks them by band and then focus recency
 * into a front-to-back window list. The helpers read typed fields and give none or false when a
 * field is missing or of another kind.
 */
#include "platform/wayland/hyprland_clients.h"

#include <algorithm>
#include <limits>
#include <set>

#include "platform/wayland/json_value.h"

namespace kv {
namespace {

// A pair [a, b] of numbers.
std::optional<std::pair<double, double>> pair_at(const Json& node, const std::string& name) {
  const Json* v = node.field(name);
  if (!v || v->kind != Json::Kind::Array || v->items.size() != 2 || v->items[0].kind != Json::Kind::Number ||
      v->items[1].kind != Json::Kind::Number)
    return std::nullopt;
  return std::pair{v->items[0].number, v->items[1].number};
}

std::optional<double> workspace_id(const Json& node, const std::string& name) {
  const Json* w = node.field(name);
  // The workspace is an object; only its numeric id is used.
  return w ? w->number_at("id") : std::nullopt;
}

// Full screen is a bool in older Hyprlands, a mode (0 none) in newer ones.
bool is_fullscreen(const Json& client) {
  const Json* f = client.field("fullscreen");
  return f && ((f->kind == Json::Kind::Bool && f->boolean) || (f->kind == Json::Kind::Number && f->number > 0));
}

// Where `client` comes in the list: lower first.
int band_of(const Json& client, bool on_special) {
  // Within a workspace, full screen is 0, floating or pinned is 1 and tiled is 2. A shown special
  // workspace adds 0 and any other adds 3, so a floating window on a normal workspace gets band 4.
  const int within = is_fullscreen(client) ? 0 : client.bool_at("floating") || client.bool_at("pinned") ? 1 : 2;
  return (on_special ? 0 : 3) + within;
}

}  // namespace

std::optional<std::vector<WindowListEntry>> windows_of_hyprland(std::string_view clients_json,
                                                                std::string_view monitors_json) {
  const std::optional<Json> clients = parse_json(clients_json);
  const std::optional<Json> monitors = parse_json(monitors_json);
  if (!clients || clients->kind != Json::Kind::Array || !monitors || monitors->kind != Json::Kind::Array)
    return std::nullopt;

  std::set<double> shown, special;
  for (const Json& m : monitors->items) {
    // Disabled monitors show nothing, so their workspaces stay out of both sets.
    if (m.bool_at("disabled")) continue;
    if (auto id = workspace_id(m, "activeWorkspace")) shown.insert(*id);
    // No special workspace shows: id 0.
    if (auto id = workspace_id(m, "specialWorkspace"); id && *id != 0) special.insert(*id);
  }

  struct Ranked {
    int band;
    double recency;
    WindowListEntry entry;
  };
  std::vector<Ranked> ranked;
  for (const Json& c : clients->items) {
    if (c.kind != Json::Kind::Object) continue;
    const Json* mapped = c.field("mapped");
    // A missing mapped field keeps the window; only an explicit false drops it.
    if ((mapped && mapped->kind == Json::Kind::Bool && !mapped->boolean) || c.bool_at("hidden")) continue;
    const std::optional<double> ws = workspace_id(c, "workspace");
    const bool on_special = ws && special.count(*ws);
    // A pinned window shows on every workspace of its monitor.
    if (!c.bool_at("pinned") && !(ws && (shown.count(*ws) || on_special))) continue;

    WindowListEntry e;
    e.layer = 0;
    e.owner_pid = c.number_at("pid");
    e.title = c.text_at("title").value_or("");
    e.owner_name = c.text_at("class");
    // An empty class is treated as an absent one.
    if (!e.owner_name || e.owner_name->empty()) e.owner_name = c.text_at("initialClass");
    const auto at = pair_at(c, "at"), size = pair_at(c, "size");
    // Either field alone still gives bounds; the other keeps the entry's defaults.
    if (at || size) {
      WindowBoundsEntry b;
      if (at) b.x = at->first, b.y = at->second;
      if (size) b.width = size->first, b.height = size->second;
      e.bounds = b;
    }
    // Never focused (no place in the focus history, or -1): last.
    double recency = c.number_at("focusHistoryID").value_or(-1);
    // The largest double sorts after every real place in the focus history.
    if (recency < 0) recency = std::numeric_limits<double>::max();
    ranked.push_back({band_of(c, on_special), recency, std::move(e)});
  }
  // The sort is stable, so windows tied on band and recency keep the compositor's order. For
  // example, focusHistoryID 0 comes before 2.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.band != b.band ? a.band < b.band : a.recency < b.recency;
  });
  std::vector<WindowListEntry> out;
  out.reserve(ranked.size());
  for (Ranked& r : ranked) out.push_back(std::move(r.entry));
  return out;
}

}  // namespace kv
