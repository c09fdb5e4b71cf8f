/*
 * Tests the text helpers: lossy UTF-8 repair and its validity check, joining a folder and a name,
 * and the home folder taken from HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/text.h"

namespace kv {
namespace {

TEST(Text, Utf8LossyReplacesEachInvalidSubpart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      // A truncated three-byte sequence is one replacement, not two.
      {"\xE2\x82", "\xEF\xBF\xBD"},
      // Surrogates and overlong forms are invalid.
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    // A string counts as valid exactly when the lossy repair leaves it unchanged, so the embedded
    // NUL case also shows that a NUL byte is valid UTF-8.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(Text, JoinPathInsertsOneSlash) {
  struct Case {
    const char *folder, *name, *out;
  } cases[] = {
      {"/home/ann", "Desktop", "/home/ann/Desktop"},
      {"/home/ann/", "Desktop", "/home/ann/Desktop"},
      {"/", "Desktop", "/Desktop"},
      {"", "Desktop", "Desktop"},
      {"/home/ann", "/abs", "/abs"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_path(c.folder, c.name), c.out);
}

TEST(Text, HomeFolderFallsBackToRoot) {
  const char* saved = std::getenv("HOME");
  // HOME is copied before unsetenv, since the pointer getenv returned may not outlive a change to
  // the environment, and it is put back at the end.
  std::string keep = saved ? saved : "";
  unsetenv("HOME");
  EXPECT_EQ(home_folder(), "/");
  setenv("HOME", "/x/y", 1);
  EXPECT_EQ(home_folder(), "/x/y");
  if (saved) setenv("HOME", keep.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
}  // namespace kv
