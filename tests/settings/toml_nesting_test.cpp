/*
 * Checks toml_nesting_bound against a table of TOML texts, each paired with the bound it must
 * give. The cases cover keys, headers, arrays, inline tables, strings, comments and line endings.
 * A bound can be recomputed by hand: each key part counts one, arrays and inline tables add one
 * per level, and the comment in the table explains how headers count. For example, "[a.b]\nc.d =
 * 1\n" gives a 2 + b 1 + c.d 2 = 5.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/toml_nesting.h"

namespace kv {
namespace {

TEST(TomlNesting, Table) {
  struct Case {
    const char* name;
    std::string text;
    // The expected bound for the whole text is the deepest point anywhere in it. In
    // "[a.b.c]\n[e]\nf = 1\n", the first header alone reaches 2+2+1 = 5, and [e] with f reaches
    // only 2, so 5 remains.
    size_t bound;
  } cases[] = {
      {"empty", "", 0},
      {"blank and comment lines", "\n  # a.b.c [[\n\t\n", 0},
      {"top-level key", "a = 1\n", 1},
      {"dotted key", "a.b.c = 1\n", 3},
      {"dotted key with blanks and quoted parts", "a . \"b\" . 'c' = 1", 3},
      {"dots inside a quoted key", "\"a.b.c\" = 1\n", 1},
      // A part of a header but the last may name an array of tables, whose
      // element adds a level: the bound counts two levels for each.
      {"table header", "[a.b]\n", 3},
      {"array of tables", "[[a.b]]\n", 4},
      {"key under a header", "[a.b]\nc.d = 1\n", 5},
      {"quoted header parts", "[\"a.]b\" . 'c.[d']\ne = 1\n", 4},
      {"header through an array of tables", "[[a]]\n[a.b]\nc = 1\n", 4},
      {"header carries over blank and comment lines", "[a.b.c]\n\n# x\nd = 1\n", 6},
      {"a later header replaces the earlier", "[a.b.c]\n[e]\nf = 1\n", 5},
      {"arrays", "x = [1, [2, [3]]]\n", 4},
      {"array over many lines", "x = [\n[\n[\n1]]]\ny = 1\n", 4},
      {"header after a closed array", "x = [\n1]\n[a]\nb.c = 1\n", 3},
      {"inline tables", "x = {a.b = 1, c = {d.e = 2}}\n", 4},
      {"key after a comma in an inline table", "x = {a = 1, b.c.d = 1}\n", 4},
      {"inline table in an array", "x = [1.5, {a.b = 1}]\n", 4},
      {"commas in an array are not keys", "x = [1.5, 2.5, 3.5]\n", 2},
      {"numbers and dates", "x = 1.5\ny = 1979-05-27T07:32:00.999\nz = 6.02e23\n", 1},
      {"basic string", "x = \"a.b[{c\"\n", 1},
      {"escaped quote in a basic string", "x = \"a\\\".b[\"\ny.z = 1\n", 2},
      {"backslash ends a literal string", "x = 'C:\\'\ny.z.w = 1\n", 3},
      {"empty strings", "x = ''\ny = \"\"\nz.w = 1\n", 2},
      {"comment", "# a.b.c [[[ {{{\nx = 1 # d.e.f [\n", 1},
      {"multi-line basic string", "x = \"\"\"\na.b [[\n\\\"\"\"\"\"\ny.z = 1\n", 2},
      {"multi-line literal string", "x = '''\n[a.b.c]\n{'''\ny = 1\n", 1},
      {"empty multi-line string", "x = \"\"\"\"\"\"\ny.z = 1\n", 2},
      {"unterminated string ends at the line", "x = \"a.b\ny.z.w = 1\n", 3},
      {"line feeds as CR LF", "[a]\r\nb.c = 1\r\n", 3},
  };
  // The case name is streamed into the failure message so that a failing row can be told apart
  // from the others.
  for (const auto& c : cases) {
    EXPECT_EQ(toml_nesting_bound(c.text), c.bound) << c.name;
  }
}

}  // namespace
}  // namespace kv
