#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "settings/settings.h"
#include "settings/toml_write.h"

namespace kv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double read_back_width(const std::string& text) {
  return settings_from_bytes("last_width = " + text + "\n").last_width;
}

TEST(TomlFloat, Table) {
  const double neg_nan = -std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(std::signbit(neg_nan));
  struct Case {
    double value;
    std::string text;
    bool reads_back = true;  // toml++ takes numbers of up to 126 characters
  } cases[] = {
      {3.0, "3.0"},
      {2.5, "2.5"},
      {20, "20.0"},
      {-2, "-2.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {neg_nan, "nan"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {-123456789.125, "-123456789.125"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000.0"},
      // A whole number is written with its own digits, never an exponent.
      {1e23, "99999999999999991611392.0"},
      {std::numeric_limits<double>::denorm_min(), "0." + std::string(323, '0') + "5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(toml_float(c.value), c.text);
    if (!c.reads_back) continue;
    const double back = read_back_width(c.text);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(back));
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(c.value));
    }
  }
}

// The significant digits of a decimal text: no sign, point or leading and
// trailing zeros.
std::string significant_digits(std::string_view t) {
  std::string d;
  for (char c : t) {
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9') d.push_back(c);
  }
  d.erase(0, d.find_first_not_of('0'));
  d.erase(d.find_last_not_of('0') + 1);
  return d;
}

// Any double is written without an exponent, and a value with a fraction
// has exactly the digits of the shortest round-trip form. Everything within
// the reader's length limit (magnitudes from 1e-100 to 1e100 here) reads
// back bit for bit.
TEST(TomlFloat, FiniteValuesRoundTripShortest) {
  std::mt19937_64 rng(7);
  std::vector<double> values = {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::min(), 2.2250738585072009e-308, 0.3, 1.1,
                                19.999999999999996, 4503599627370495.5, 9007199254740993.0, 1e100, 1e-100};
  std::uniform_real_distribution<double> exponent(-100, 100), width(-25, 25);
  for (int i = 0; i < 3000; ++i) {
    double v = std::bit_cast<double>(rng());
    if (std::isfinite(v)) values.push_back(v);
    values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng)));
    values.push_back(width(rng));
  }
  for (double v : values) {
    const std::string text = toml_float(v);
    SCOPED_TRACE(text);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos);
    ASSERT_NE(text.find('.'), std::string::npos);
    if (v == 0 || (std::fabs(v) >= 1e-100 && std::fabs(v) <= 1e100)) {
      ASSERT_EQ(std::bit_cast<uint64_t>(read_back_width(text)), std::bit_cast<uint64_t>(v));
    }
    if (v != std::trunc(v)) {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
      ASSERT_EQ(significant_digits(text), significant_digits(std::string_view(buf, r.ptr - buf)));
    }
  }
}

TEST(TomlString, Table) {
  struct Case {
    std::string text, toml;
  } cases[] = {
      {"", "\"\""},
      {"cmd_shift_2", "\"cmd_shift_2\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "\"C:\\\\dir\\\\\""},
      {"a\tb\nc\rd\be\ff", "\"a\\tb\\nc\\rd\\be\\ff\""},
      {std::string("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\\u007F\""},
      {"/Users/\xC3\xA9lise/\xE2\x80\xA6 \xF0\x9F\x93\xB7", "\"/Users/\xC3\xA9lise/\xE2\x80\xA6 \xF0\x9F\x93\xB7\""},
      {"'single'", "\"'single'\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    EXPECT_EQ(toml_basic_string(c.text), c.toml);
  }
}

// Every character a path or id could hold reads back as the same text.
TEST(TomlString, EveryCharacterReadsBack) {
  std::string all;
  for (int c = 0; c < 0x80; ++c) all.push_back(static_cast<char>(c));
  all += "\xC2\x80\xC3\xBF\xE2\x80\xA8\xEF\xBF\xBD\xEF\xBF\xBF\xF4\x8F\xBF\xBF";
  const auto toml = toml_basic_string(all);
  ASSERT_TRUE(toml);
  EXPECT_EQ(settings_from_bytes("save_dir = " + *toml + "\n").save_dir, all);
}

TEST(TomlString, InvalidUtf8HasNoTomlForm) {
  for (std::string_view bad : {"\xFF", "/a\xC0\xAF", "\xED\xA0\x80", "\xE2\x80"}) {
    EXPECT_FALSE(toml_basic_string(bad)) << bad;
  }
}

}  // namespace
}  // namespace kv
