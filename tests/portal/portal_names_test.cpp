/*
 * Checks the desktop-portal naming helpers: request and session handle paths built from the
 * sender's bus name and a token, fresh tokens, file URIs turned into local paths, and whether a
 * path lies inside given temporary folders.
 */
#include "platform/portal/portal_names.h"

#include <gtest/gtest.h>

#include <set>

namespace kv {
namespace {

TEST(PortalNames, HandlesAreMadeOfTheSendersNameAndTheToken) {
  // ':1.42' loses its colon and its dot becomes an underscore, giving one object path element.
  EXPECT_EQ(portal_request_path(":1.42", "kestrovin_1_ab"),
            "/org/freedesktop/portal/desktop/request/1_42/kestrovin_1_ab");
  EXPECT_EQ(portal_session_path(":1.7", "t"), "/org/freedesktop/portal/desktop/session/1_7/t");
}

TEST(PortalNames, TokensAreNewEachTimeAndValidPathElements) {
  std::set<std::string> seen;
  // A hundred draws catch repeats; only letters, digits and underscores may appear.
  for (int i = 0; i < 100; ++i) {
    const std::string t = portal_token();
    ASSERT_TRUE(seen.insert(t).second) << t;
    for (char c : t) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << t;
  }
}

TEST(PortalNames, OnlyLocalFileUrisNameAFile) {
  const struct {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///tmp/out.png", "/tmp/out.png"},
      {"FILE:///tmp/out.png", "/tmp/out.png"},
      {"file://localhost/home/a/Pictures/Screenshot%20from%202024.png", "/home/a/Pictures/Screenshot from 2024.png"},
      {"file:///tmp/%e2%82%ac.png", "/tmp/\xe2\x82\xac.png"},
      {"file://elsewhere/tmp/out.png", std::nullopt},
      {"http://example.com/out.png", std::nullopt},
      {"file:tmp/out.png", std::nullopt},
      {"file://", std::nullopt},
      {"file:///tmp/out%2", std::nullopt},
      {"file:///tmp/out%zz.png", std::nullopt},
      {"file:///tmp/a%00b.png", std::nullopt},
      {"file:///tmp/out.png?x=1", std::nullopt},
      {"file:///tmp/out.png#top", std::nullopt},
  };
  // The scheme matches in any case, and the host may be empty or localhost. Escapes decode to raw
  // bytes. Other hosts, no authority, bad or truncated escapes, an escaped NUL, a query or a
  // fragment give nothing.
  for (const auto& c : cases) EXPECT_EQ(file_path_of_uri(c.uri), c.path) << c.uri;
}

TEST(PortalNames, OnlyFilesInsideATemporaryFolderAreItsCopies) {
  const std::vector<std::string> folders{"/tmp", "/run/user/1000/"};
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"/tmp/out.png", true},
      {"/tmp/a/b.png", true},
      {"/run/user/1000/s.png", true},
      {"/tmp", false},
      {"/tmp/", false},
      {"/tmpx/out.png", false},
      {"/home/a/Pictures/out.png", false},
      {"/tmp/../home/a/out.png", false},
      {"/tmp/./out.png", false},
      {"/tmp//out.png", false},
      {"tmp/out.png", false},
  };
  // The folder itself, a prefix sibling, '..', '.', doubled slashes or a relative path are never
  // inside.
  for (const auto& c : cases) EXPECT_EQ(is_in_temporary_folder(c.path, folders), c.inside) << c.path;
  EXPECT_FALSE(is_in_temporary_folder("/tmp/out.png", {}));
  EXPECT_FALSE(is_in_temporary_folder("/tmp/out.png", {"tmp"}));
}

}  // namespace
}  // namespace kv
