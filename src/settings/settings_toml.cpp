// The settings file's text: written by hand in its one fixed layout, read
// with toml++ under strict rules of kind (toml++'s value<T>() converts
// between integers, floats and booleans, so it is not used here).
#include <cstdint>
#include <optional>

#include <toml++/toml.h>

#include "base/text.h"
#include "settings/settings.h"
#include "settings/toml_nesting.h"
#include "settings/toml_write.h"

namespace kv {

std::optional<std::string> settings_to_toml(const Settings& s) {
  const auto hotkey = toml_basic_string(s.hotkey);
  const auto save_dir = toml_basic_string(s.save_dir);
  const auto format = toml_basic_string(s.format);
  if (!hotkey || !save_dir || !format) return std::nullopt;
  std::string out;
  out.append("hotkey = ").append(*hotkey).append("\n");
  out.append("save_dir = ").append(*save_dir).append("\n");
  out.append("format = ").append(*format).append("\n");
  out.append("magnifier = ").append(s.magnifier ? "true" : "false").append("\n");
  out.append("remember_tool = ").append(s.remember_tool ? "true" : "false").append("\n");
  out.append("last_color = ").append(std::to_string(s.last_color)).append("\n");
  out.append("last_width = ").append(toml_float(s.last_width)).append("\n");
  return out;
}

namespace {

// Deeper than any settings file needs (the seven keys are 1 deep; skipped
// tables and arrays may go a little deeper), and far too shallow to
// exhaust the parser's stack.
constexpr size_t kMaxSettingsNesting = 16;

// The fields that the file sets; none when one of them has a value of the
// wrong kind or the text is no TOML document.
struct FileFields {
  std::optional<std::string> hotkey, save_dir, format;
  std::optional<bool> magnifier, remember_tool;
  std::optional<uint64_t> last_color;
  std::optional<double> last_width;
};

bool take_string(const toml::node& node, std::optional<std::string>* out) {
  const auto* v = node.as_string();
  if (!v) return false;
  *out = v->get();
  return true;
}

bool take_bool(const toml::node& node, std::optional<bool>* out) {
  const auto* v = node.as_boolean();
  if (!v) return false;
  *out = v->get();
  return true;
}

std::optional<FileFields> read_fields(std::string_view text) {
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  FileFields f;
  // Keys compare byte for byte; a table's name is a top-level key like any
  // other, and keys that are none of the seven are skipped.
  for (auto&& [key, node] : doc) {
    const std::string_view k = key.str();
    bool ok = true;
    if (k == "hotkey") {
      ok = take_string(node, &f.hotkey);
    } else if (k == "save_dir") {
      ok = take_string(node, &f.save_dir);
    } else if (k == "format") {
      ok = take_string(node, &f.format);
    } else if (k == "magnifier") {
      ok = take_bool(node, &f.magnifier);
    } else if (k == "remember_tool") {
      ok = take_bool(node, &f.remember_tool);
    } else if (k == "last_color") {
      const auto* v = node.as_integer();
      ok = v && v->get() >= 0;
      if (ok) f.last_color = static_cast<uint64_t>(v->get());
    } else if (k == "last_width") {
      if (const auto* d = node.as_floating_point()) {
        f.last_width = d->get();
      } else if (const auto* i = node.as_integer()) {
        f.last_width = static_cast<double>(i->get());  // nearest double
      } else {
        ok = false;
      }
    }
    if (!ok) return std::nullopt;
  }
  return f;
}

}  // namespace

Settings settings_from_bytes(std::string_view bytes) {
  if (bytes.size() > kMaxSettingsFileBytes || !is_valid_utf8(bytes) ||
      toml_nesting_bound(bytes) > kMaxSettingsNesting)
    return default_settings();
  const auto f = read_fields(bytes);
  Settings s = default_settings();
  if (!f) return s;
  if (f->hotkey) s.hotkey = *f->hotkey;
  if (f->save_dir) s.save_dir = *f->save_dir;
  if (f->format) s.format = *f->format;
  if (f->magnifier) s.magnifier = *f->magnifier;
  if (f->remember_tool) s.remember_tool = *f->remember_tool;
  if (f->last_color) s.last_color = *f->last_color;
  if (f->last_width) s.last_width = *f->last_width;
  return s;
}

}  // namespace kv
