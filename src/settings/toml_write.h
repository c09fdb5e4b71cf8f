// Writing single TOML values exactly as the settings file holds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// `text` as a TOML basic string (quotes included) that reads back as the
// same bytes: quote, backslash and every control character (U+0000 to
// U+001F and U+007F) are escaped, everything else is kept as it is. None
// when `text` is not valid UTF-8, which a TOML document cannot hold.
std::optional<std::string> toml_basic_string(std::string_view text);

// `value` as a TOML float, never with an exponent: whole numbers get ".0"
// after their digits (3.0, -2.0, -0.0), other finite values the shortest
// decimal that reads back as the same double (2.5, 0.1); NaN of either
// sign is "nan", the infinities "inf" and "-inf".
std::string toml_float(double value);

}  // namespace kv
