// A cheap look at how deeply a TOML text nests, taken before it is parsed:
// the parser recurses once per level and has no limit of its own for
// dotted keys and table headers.
#pragma once

#include <cstddef>
#include <string_view>

namespace kv {

// A bound on the depth of any key, table or array that `text` defines (a
// top-level key is 1): never less than the real depth when `text` is valid
// TOML, and over it by at most one level per part of the table header
// above. Dots and brackets inside strings, comments and plain values do
// not count. Invalid TOML may get any answer, but never less than the
// depth of what the parser builds before it finds the fault.
size_t toml_nesting_bound(std::string_view text);

}  // namespace kv
