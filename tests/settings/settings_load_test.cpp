/*
 * Checks how the settings record is loaded from its TOML file, and where that file and the default
 * record are found. A table of cases writes each text, or no file, into a temporary home and
 * clears the loaded record. It then compares the snapshot with the defaults as changed by the
 * case's expect function; a rejected file gives the defaults whole. Other tests cover paths that
 * are not regular files, HOME and XDG_CONFIG_HOME variants, and a file that is read once, so later
 * edits on disk are overwritten by the next change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/settings.h"
#include "settings/settings_testing.h"
#include "support/temp_home.h"

namespace kv {
namespace {

using testing::TempHome;

// One row of the load table: a label shown in the failure trace, the text to write, and an edit of
// the defaults that gives the record the load must produce.
struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // none: no file at all
  // Applied to the defaults to give the expected record; none: the defaults.
  std::function<void(Settings&)> expect;
};

// `count` copies of `piece` joined by `glue`.
std::string repeated(std::string_view piece, std::string_view glue, int count) {
  std::string out;
  // Glue goes only between pieces: repeated("a", ".", 3) gives "a.a.a", and a count of zero or
  // less gives an empty string.
  for (int i = 0; i < count; ++i) out.append(i ? glue : "").append(piece);
  return out;
}

// A valid file that sets format and then makes a key or table `levels`
// deep in one of the ways TOML allows.
std::string deep_file(const std::string& head, const std::string& open, const std::string& close, int levels) {
  // With head "x = ", open "{a = ", close "}" and 2 levels this gives a format line, then x = {a =
  // {a = 1}}. The valid format line lets a case tell a file refused whole (format stays png) from
  // one whose deep part is only skipped.
  return "format = \"jpg\"\n" + head + repeated(open, "", levels) + "1" + repeated(close, "", levels) + "\n";
}

// The largest file that is still read, and one byte more: valid TOML that
// sets format, padded with a comment.
std::string padded_file(size_t size) {
  // The fixed head is 16 bytes, so size − 17 x's plus the final newline make the text exactly size
  // bytes; size must be at least 17.
  std::string text = "format = \"jpg\"\n#";
  text.append(size - text.size() - 1, 'x');
  return text + "\n";
}

// Expectation shared by the cases where only format is read.
void set_jpg(Settings& s) { s.format = "jpg"; }

// Every value here differs from the defaults checked in DefaultsFollowHome, so a key that was
// dropped would show in the comparison.
const std::string kDefaultsText =
    "hotkey = \"f13\"\nsave_dir = \"/srv/shots\"\nformat = \"jpg\"\nmagnifier = false\n"
    "remember_tool = true\nlast_color = 5\nlast_width = 7.5\n";

std::vector<LoadCase> load_cases() {
  // A nullptr expectation means the defaults unchanged. Many such rows also hold valid keys, which
  // shows that one bad value, a duplicate, a syntax error or invalid UTF-8 makes the whole file
  // ignored, not only that key. Unknown keys, keys inside tables and keys differing in case are
  // skipped without spoiling the file. A table, dotted key or array of tables reusing a known name
  // counts as a wrong type.
  return {
      {"no file", std::nullopt, nullptr},
      {"empty file", "", nullptr},
      {"only format", "format = \"jpg\"\n", [](Settings& s) { s.format = "jpg"; }},
      {"every key", kDefaultsText,
       [](Settings& s) {
         // Aggregate order matches the file's key order: hotkey, save_dir, format, magnifier,
         // remember_tool, last_color, last_width.
         s = {"f13", "/srv/shots", "jpg", false, true, 5, 7.5};
       }},
      {"integer width", "last_width = 5\n", [](Settings& s) { s.last_width = 5.0; }},
      {"integer width rounds to the nearest double", "last_width = 9007199254740993\n",
       [](Settings& s) { s.last_width = 9007199254740992.0; }},
      {"negative colour drops valid keys too",
       "hotkey = \"f13\"\nsave_dir = \"/srv\"\nlast_color = -1\n", nullptr},
      {"float colour", "hotkey = \"f13\"\nlast_color = 2.0\n", nullptr},
      {"colour above the palette is kept", "last_color = 12\n", [](Settings& s) { s.last_color = 12; }},
      {"largest signed colour", "last_color = 9223372036854775807\n",
       [](Settings& s) { s.last_color = 9223372036854775807ull; }},
      {"colour beyond the reader's range", "last_color = 9223372036854775808\n", nullptr},
      {"magnifier as string", "magnifier = \"yes\"\n", nullptr},
      {"magnifier as integer", "format = \"jpg\"\nmagnifier = 0\n", nullptr},
      {"remember_tool as integer", "remember_tool = 1\n", nullptr},
      {"hotkey as number", "format = \"jpg\"\nhotkey = 2\n", nullptr},
      {"save_dir as array", "save_dir = [\"/a\"]\n", nullptr},
      {"format as inline table", "format = { a = 1 }\n", nullptr},
      {"width as boolean", "last_width = true\n", nullptr},
      {"width as string", "last_width = \"3\"\n", nullptr},
      {"colour as date", "last_color = 1979-05-27\n", nullptr},
      {"duplicate key", "format = \"jpg\"\nformat = \"jpg\"\n", nullptr},
      {"bad syntax", "format = \"jpg\"\nhotkey =\n", nullptr},
      {"unknown keys, tables and comments are skipped",
       "# settings\nformat = \"jpg\" # trailing\nzoom = [1, 2]\nwhen = 1979-05-27\n"
       "[extra]\nhotkey = 5\nlast_color = -3\n",
       [](Settings& s) { s.format = "jpg"; }},
      {"key differing in case is skipped", "Format = \"jpg\"\nMAGNIFIER = \"no\"\n", nullptr},
      {"quoted key is the same key", "\"format\" = \"jpg\"\n", [](Settings& s) { s.format = "jpg"; }},
      {"table named like a key", "[format]\nname = \"jpg\"\n", nullptr},
      {"dotted key makes a table", "hotkey.id = \"f13\"\n", nullptr},
      {"array of tables named like a key", "[[save_dir]]\npath = \"/a\"\n", nullptr},
      {"invalid UTF-8 in a comment", "format = \"jpg\"\n# \xFF\n", nullptr},
      {"overlong UTF-8 in a string", "save_dir = \"/a\xC0\xAF\"\n", nullptr},
      {"unknown ids and formats are kept", "hotkey = \"cmd_f\"\nformat = \"jpeg\"\n",
       [](Settings& s) {
         // Values are kept as text; nothing checks them against known hotkeys or formats.
         s.hotkey = "cmd_f";
         s.format = "jpeg";
       }},
      {"escapes and literal strings",
       "save_dir = \"/a \\\"b\\\" \\\\ \\u00E9 \\U0001F600\\t\"\nhotkey = 'C:\\x'\n",
       [](Settings& s) {
         s.save_dir = "/a \"b\" \\ \xC3\xA9 \xF0\x9F\x98\x80\t";
         s.hotkey = "C:\\x";
       }},
      {"infinite width", "last_width = -inf\n",
       [](Settings& s) { s.last_width = -std::numeric_limits<double>::infinity(); }},
      // Files far beyond anything the seven keys need are refused before
      // they are parsed, so none of them can exhaust the parser.
      {"deep dotted key", "format = \"jpg\"\n" + repeated("a", ".", 30000) + " = 1\n", nullptr},
      {"deep table header", "format = \"jpg\"\n[" + repeated("a", ".", 30000) + "]\n", nullptr},
      {"deep array of tables", "format = \"jpg\"\n[[" + repeated("a", " . ", 12000) + "]]\n", nullptr},
      {"deep quoted keys", "format = \"jpg\"\n" + repeated("\"a\"", ".", 15000) + " = 1\n", nullptr},
      {"deep inline tables", deep_file("x = ", "{a = ", "}", 200), nullptr},
      {"deep arrays over many lines", deep_file("x = ", "[\n", "\n]", 200), nullptr},
      {"header and key adding up", "format = \"jpg\"\n[" + repeated("a", ".", 10) + "]\n" +
                                       repeated("b", ".", 10) + " = 1\n", nullptr},
      {"largest file read", padded_file(64 * 1024), set_jpg},
      {"one byte too large", padded_file(64 * 1024 + 1), nullptr},
      // Nesting the seven keys do not need is still skipped, and dots and
      // brackets inside strings, comments and numbers nest nothing.
      {"moderate nesting is skipped",
       "format = \"jpg\"\n[extra.more]\nx.y = [[1, 2], {a.b = 2.5}]\n[[list.of]]\nz = 1\n", set_jpg},
      {"dots in strings, comments and numbers",
       "save_dir = \"" + repeated("a", ".", 40) + "\\\"[[[\"\nhotkey = '" + repeated("{", ".", 40) +
           "'\n# " + repeated("[a", ".", 40) + "\nformat = \"jpg\"\nnums = [" +
           repeated("1.5", ", ", 40) + "]\nwhen = 1979-05-27T07:32:00.999\n",
       [](Settings& s) {
         // Dots and brackets inside the strings stay text, and the escaped quote becomes one quote
         // before the three brackets.
         s.save_dir = repeated("a", ".", 40) + "\"[[[";
         s.hotkey = repeated("{", ".", 40);
         s.format = "jpg";
       }},
      {"multi-line strings",
       "hotkey = \"\"\"\n" + repeated("[a", ".", 40) + "\\\"\"\"\"\"\nformat = '''" +
           repeated("{", ".", 40) + "\n'''\n",
       [](Settings& s) {
         // The escape gives one quote, and of the four quotes that follow, one is content, since
         // TOML lets quotes sit right before the closing delimiter. The literal string keeps the
         // newline before its closing delimiter.
         s.hotkey = repeated("[a", ".", 40) + "\"\"";
         s.format = repeated("{", ".", 40) + "\n";
       }},
  };
}

// Records match when all fields are equal. Two NaN widths also match: copies with zeroed widths
// are compared, and both widths must be NaN. One NaN and one number never match.
bool same_record(const Settings& a, const Settings& b) {
  // NaN never equals itself; compare widths by their meaning.
  if (std::isnan(a.last_width) || std::isnan(b.last_width)) {
    Settings x = a, y = b;
    x.last_width = y.last_width = 0;
    return std::isnan(a.last_width) && std::isnan(b.last_width) && x == y;
  }
  return a == b;
}

// Failure text only. Fields are joined by |, with magnifier and remember_tool as two adjacent
// digits. std::to_string prints the width with six decimals, so widths differing beyond that print
// alike.
std::string describe(const Settings& s) {
  return s.hotkey + "|" + s.save_dir + "|" + s.format + "|" + (s.magnifier ? "1" : "0") +
         (s.remember_tool ? "1" : "0") + "|" + std::to_string(s.last_color) + "|" +
         std::to_string(s.last_width);
}

class SettingsLoad : public TempHome {};

TEST_F(SettingsLoad, FileTable) {
  // All rows share one home, so each row first clears the loaded record and removes the last row's
  // file. Without the reset the first load would serve every later row, and without the removal a
  // "no file" row would read a leftover.
  for (const auto& c : load_cases()) {
    SCOPED_TRACE(c.name);
    reset_settings_for_testing();
    std::filesystem::remove(file());
    if (c.file) testing::write_file(file(), *c.file);
    // The expectation starts from default_settings, whose save_dir depends on HOME. The snapshot
    // after it is what loads this row's file.
    Settings expected = default_settings();
    if (c.expect) c.expect(expected);
    const Settings got = settings_snapshot();
    EXPECT_TRUE(same_record(got, expected)) << describe(got) << "\nexpected " << describe(expected);
    // Loading never writes: the file keeps its bytes, or stays absent.
    if (c.file) {
      EXPECT_EQ(testing::read_file(file()), *c.file);
    } else {
      EXPECT_FALSE(std::filesystem::exists(file()));
    }
  }
}

TEST_F(SettingsLoad, NanWidthFromEitherSign) {
  for (const char* text : {"last_width = nan\n", "last_width = -nan\n"}) {
    // Parses the text with no file involved; isnan is needed because NaN never compares equal.
    EXPECT_TRUE(std::isnan(settings_from_bytes(text).last_width)) << text;
  }
}

TEST_F(SettingsLoad, FolderAtThePathGivesDefaults) {
  // The path exists but is a folder; loading treats it like having no file.
  std::filesystem::create_directories(file());
  EXPECT_EQ(load_settings(), default_settings());
}

// Nothing but a regular file of a sensible size is read: devices and pipes
// are never opened for reading or waited on, and a huge file is not read
// whole. Each gives the defaults at once.
TEST_F(SettingsLoad, OnlyARegularFileIsRead) {
  const std::string fifo = home_ + "/fifo";
  // A second pipe outside the settings path, filled and held open below for the link case.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file()); }},
      {"pipe with no writer", [&] { ASSERT_EQ(mkfifo(file().c_str(), 0600), 0); }},
      {"link to a pipe with a writer that never closes", [&] { std::filesystem::create_symlink(fifo, file()); }},
      {"sparse file of 1 GiB",
       [&] {
         testing::write_file(file(), "format = \"jpg\"\n");
         // Extends the file to 1 GiB with holes. Its first line is valid, so getting the defaults
         // shows the size alone caused the refusal.
         ASSERT_EQ(truncate(file().c_str(), off_t{1} << 30), 0);
       }},
  };
  // The pipe holds a valid settings text, and its write end stays open
  // until the end of the test, so a read to the end would never return.
  const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string text = "format = \"jpg\"\n";
  // The valid text sits unread in the pipe. A load that followed the link and read it would get
  // format jpg, so the defaults show it was not read.
  ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // The settings folder must exist before each case makes its node at file().
  std::filesystem::create_directories(folder());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's link, pipe or file so the next node can take the same name.
    std::filesystem::remove(file());
    c.make();
    EXPECT_EQ(load_settings(), default_settings());
  }
  close(writer);
}

TEST_F(SettingsLoad, DefaultsFollowHome) {
  // The default record, with save_dir under the fixture's HOME.
  EXPECT_EQ(default_settings(), (Settings{"cmd_shift_2", home_ + "/Desktop", "png", true, false, 0, 3.0}));
  EXPECT_EQ(settings_path(), home_ + "/.config/kestrovin/settings.toml");
}

TEST_F(SettingsLoad, HomeAndConfigurationFolderVariants) {
  struct Case {
    const char* name;
    std::optional<std::string> home, config_home;
    std::string path, save_dir;
  } cases[] = {
      {"unset", std::nullopt, std::nullopt, "/.config/kestrovin/settings.toml", "/Desktop"},
      {"trailing slash", "/home/ann/", std::nullopt, "/home/ann/.config/kestrovin/settings.toml",
       "/home/ann/Desktop"},
      {"root", "/", std::nullopt, "/.config/kestrovin/settings.toml", "/Desktop"},
      {"empty", "", std::nullopt, ".config/kestrovin/settings.toml", "Desktop"},
      {"invalid UTF-8 in the default folder only", "/home/\xFF", std::nullopt,
       "/home/\xFF/.config/kestrovin/settings.toml", "/home/\xEF\xBF\xBD/Desktop"},
      {"configuration folder elsewhere", "/home/ann", "/srv/conf/ann", "/srv/conf/ann/kestrovin/settings.toml",
       "/home/ann/Desktop"},
      {"configuration folder with a trailing slash", "/home/ann", "/srv/conf/", "/srv/conf/kestrovin/settings.toml",
       "/home/ann/Desktop"},
      // Only an absolute path counts.
      {"relative configuration folder", "/home/ann", "conf", "/home/ann/.config/kestrovin/settings.toml",
       "/home/ann/Desktop"},
      {"empty configuration folder", "/home/ann", "", "/home/ann/.config/kestrovin/settings.toml",
       "/home/ann/Desktop"},
  };
  // The rows show the rule. With an absolute XDG_CONFIG_HOME the file is that folder plus
  // kestrovin/settings.toml; otherwise it is HOME plus .config/kestrovin/settings.toml. A trailing
  // slash is not doubled, so HOME "/" gives "/.config/…", and an empty HOME gives relative paths.
  // In every row save_dir follows HOME; invalid bytes are replaced there but kept as they are in
  // the path.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets each variable the row gives and unsets each nullopt one, so no value from an earlier
    // row carries over.
    for (auto [name, value] : {std::pair{"HOME", &c.home}, std::pair{"XDG_CONFIG_HOME", &c.config_home}}) {
      if (*value) {
        setenv(name, (*value)->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
    EXPECT_EQ(settings_path(), c.path);
    EXPECT_EQ(default_settings().save_dir, c.save_dir);
  }
}

// The settings follow XDG_CONFIG_HOME both ways, and nothing is written
// under HOME then.
TEST_F(SettingsLoad, AConfigurationFolderElsewhereIsReadAndWritten) {
  const std::string config = home_ + "/elsewhere/conf";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  testing::write_file(config + "/kestrovin/settings.toml", "format = \"jpg\"\n");
  // The load reads the file under XDG_CONFIG_HOME, not under HOME.
  EXPECT_EQ(settings_snapshot().format, "jpg");
  update_settings([](Settings& s) { s.magnifier = false; });
  // The loaded format stays, with magnifier written right after it, so the save went to the same
  // file.
  EXPECT_NE(testing::read_file(config + "/kestrovin/settings.toml").find("format = \"jpg\"\nmagnifier = false\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.config"));
}

// With an empty HOME the file is found relative to the working folder
// (which the fixture puts back).
TEST_F(SettingsLoad, EmptyHomeReadsAndWritesRelativePaths) {
  // Sets the working folder to home_ so the relative paths land inside the temporary home.
  std::filesystem::current_path(home_);
  setenv("HOME", "", 1);
  testing::write_file(home_ + "/.config/kestrovin/settings.toml", "format = \"jpg\"\n");
  EXPECT_EQ(settings_snapshot().format, "jpg");
  // With an empty HOME, save_dir is the relative "Desktop".
  EXPECT_EQ(settings_snapshot().save_dir, "Desktop");
  update_settings([](Settings& s) { s.magnifier = false; });
  EXPECT_NE(testing::read_file(home_ + "/.config/kestrovin/settings.toml").find("magnifier = false\n"),
            std::string::npos);
}

TEST_F(SettingsLoad, ReadOnceThenNeverAgain) {
  testing::write_file(file(), "format = \"jpg\"\n");
  EXPECT_EQ(settings_snapshot().format, "jpg");
  // Rewriting the file after the first load changes nothing in memory.
  testing::write_file(file(), "format = \"png\"\nhotkey = \"f13\"\n# hand edit\n");
  EXPECT_EQ(settings_snapshot().format, "jpg");
  EXPECT_EQ(settings_snapshot().hotkey, "cmd_shift_2");
  // The next change overwrites the hand edit with the record in memory.
  update_settings([](Settings& s) { s.last_color = 2; });
  // Parses the saved bytes: format and hotkey come from memory, not from the hand edit.
  const Settings reread = settings_from_bytes(testing::read_file(file()));
  EXPECT_EQ(reread.format, "jpg");
  EXPECT_EQ(reread.hotkey, "cmd_shift_2");
  EXPECT_EQ(reread.last_color, 2u);
}

}  // namespace
}  // namespace kv
