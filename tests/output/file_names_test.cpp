// Names of saved screenshots and the parts of paths that saving reads.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "image/file_names.h"
#include "image/save_outcome.h"

namespace kv {
namespace {

// tm_mon counts from zero and tm_year from 1900, so these fields make 2025-03-03; the second
// argument picks .jpg over .png.
TEST(FileNames, ScreenshotNamesCarryTheLocalTimeInAsciiDigits) {
  std::tm t{};
  t.tm_year = 2025 - 1900, t.tm_mon = 2, t.tm_mday = 3, t.tm_hour = 14, t.tm_min = 5, t.tm_sec = 9;
  EXPECT_EQ(screenshot_file_name(t, false), "Screenshot 2025-03-03 at 14.05.09.png");
  EXPECT_EQ(screenshot_file_name(t, true), "Screenshot 2025-03-03 at 14.05.09.jpg");

  // Now, in the local time zone, whatever the locale says about digits.
  const char* old_tz = std::getenv("TZ");
  // The value is copied because setenv below may overwrite the storage getenv pointed to.
  const std::string saved_tz = old_tz ? old_tz : "";
  setenv("TZ", "UTC-5", 1);  // five hours east of UTC
  tzset();
  // Taking the locale from the environment checks that the digits stay ASCII whatever locale the
  // tests run under; the C locale is put back at the end.
  std::setlocale(LC_ALL, "");
  // The clock is read before and after the call, so the hour may be either one if an hour boundary
  // passes in between.
  const std::time_t before = std::time(nullptr);
  const std::string name = default_file_name(true);
  const std::time_t after = std::time(nullptr);
  std::tm a{}, b{};
  gmtime_r(&before, &a);
  gmtime_r(&after, &b);
  // With the zone five hours ahead, the local hour is the UTC hour plus 5 wrapped at 24: 21 UTC
  // gives 02.
  a.tm_hour = (a.tm_hour + 5) % 24, b.tm_hour = (b.tm_hour + 5) % 24;
  EXPECT_TRUE(std::regex_match(name, std::regex("Screenshot [0-9]{4}-[0-9]{2}-[0-9]{2} at [0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\\.jpg")))
      << name;
  // The hour starts at offset 25: 11 characters of "Screenshot ", 10 of the date and 4 of " at ".
  const std::string hour = name.substr(25, 2);
  char ha[3], hb[3];
  std::snprintf(ha, sizeof ha, "%02d", a.tm_hour);
  std::snprintf(hb, sizeof hb, "%02d", b.tm_hour);
  EXPECT_TRUE(hour == ha || hour == hb) << name;
  EXPECT_TRUE(default_file_name(false).ends_with(".png"));
  std::setlocale(LC_ALL, "C");
  if (old_tz)
    setenv("TZ", saved_tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// The number goes before the last dot only, so a.b.jpg keeps a.b whole; a name with no dot still
// gets a dot after the number.
TEST(FileNames, ClashesTakeANumberBeforeTheLastDot) {
  EXPECT_EQ(numbered_file_name("Screenshot 2025-03-03 at 14.05.09.png", 2), "Screenshot 2025-03-03 at 14.05.09 (2).png");
  EXPECT_EQ(numbered_file_name("a.b.jpg", 13), "a.b (13).jpg");
  EXPECT_EQ(numbered_file_name("noext", 3), "noext (3).");
}

// Trailing slashes, doubled slashes and a final /. are dropped before the name is taken; a leading
// dot is no extension; only lowercase jpg or jpeg ask for JPEG; .. has no name, / and the empty
// path have no parent, and . has an empty one.
TEST(FileNames, FileNameExtensionAndParentOfPaths) {
  struct Case {
    const char* path;
    std::optional<std::string_view> name, extension;
    std::optional<std::string> parent;
    bool jpeg;
  } cases[] = {
      {"/home/u/shot.jpeg", "shot.jpeg", "jpeg", "/home/u", true},
      {"a.b.jpg", "a.b.jpg", "jpg", "", true},
      {"/x/shot.JPG", "shot.JPG", "JPG", "/x", false},
      {"/x/shot.Jpeg", "shot.Jpeg", "Jpeg", "/x", false},
      {"/x/shot.png", "shot.png", "png", "/x", false},
      {"/x/shot.", "shot.", "", "/x", false},
      {"/x/shot", "shot", std::nullopt, "/x", false},
      {"/x/.jpg", ".jpg", std::nullopt, "/x", false},
      {"/x/y/shot.jpg/", "shot.jpg", "jpg", "/x/y", true},
      {"/x//shot.jpg", "shot.jpg", "jpg", "/x", true},
      {"/x/shot.jpg/.", "shot.jpg", "jpg", "/x", true},
      {"/shot.jpg", "shot.jpg", "jpg", "/", true},
      {"/x/..", std::nullopt, std::nullopt, "/x", false},
      {"/", std::nullopt, std::nullopt, std::nullopt, false},
      {"", std::nullopt, std::nullopt, std::nullopt, false},
      {".", std::nullopt, std::nullopt, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_file_name(c.path), c.name);
    EXPECT_EQ(path_extension(c.path), c.extension);
    EXPECT_EQ(path_parent(c.path), c.parent);
    EXPECT_EQ(path_wants_jpeg(c.path), c.jpeg);
  }
}

// A saved outcome shows only the last path component with a byte that is not UTF-8 replaced, a
// failure carries its reason after a prefix, and a cancellation gives no message.
TEST(SaveOutcome, MessagesNameTheFileOrTheReason) {
  EXPECT_EQ(save_outcome_message(SaveOutcome::saved("/home/u/Desktop/Screenshot 1.png")), "Saved Screenshot 1.png");
  EXPECT_EQ(save_outcome_message(SaveOutcome::saved("/home/u/caf\xe9.png")), "Saved caf\xEF\xBF\xBD.png");
  EXPECT_EQ(save_outcome_message(SaveOutcome::saved("/")), "Saved ");
  EXPECT_EQ(save_outcome_message(SaveOutcome::failed("Permission denied (os error 13)")),
            "Couldn't save: Permission denied (os error 13)");
  EXPECT_EQ(save_outcome_message(SaveOutcome::cancelled()), std::nullopt);
}

}  // namespace
}  // namespace kv
