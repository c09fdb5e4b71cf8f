// Just enough JSON for what compositors answer over their IPC (sway's
// tree, Hyprland's clients and monitors): a value is null, a bool, a
// number, a string, an array or an object.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;

  const Json* field(const std::string& name) const {
    const auto it = fields.find(name);
    return kind == Kind::Object && it != fields.end() ? &it->second : nullptr;
  }
  std::optional<double> number_at(const std::string& name) const {
    const Json* v = field(name);
    return v && v->kind == Kind::Number ? std::optional<double>(v->number) : std::nullopt;
  }
  std::optional<std::string> text_at(const std::string& name) const {
    const Json* v = field(name);
    return v && v->kind == Kind::String ? std::optional<std::string>(v->text) : std::nullopt;
  }
  bool bool_at(const std::string& name) const {
    const Json* v = field(name);
    return v && v->kind == Kind::Bool && v->boolean;
  }
};

// The document `text` holds, or none when it is not JSON (or nests deeper
// than any answer of a compositor does).
std::optional<Json> parse_json(std::string_view text);

}  // namespace kv
