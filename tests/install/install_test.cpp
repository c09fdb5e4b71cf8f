// `make install`, `make uninstall` and `make deb` as their users meet them:
// the files laid out under a staging root (DESTDIR) for a prefix, the
// installed launcher finding the installed program, the desktop entry and
// the AppStream file validated, an uninstall that leaves nothing of ours
// and everything of others, and the Debian package read back with dpkg-deb.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/probe.h"
#include "selftest/run_command.h"
#include "selftest/temp_folder.h"
#include "support/files.h"

namespace kv {
namespace {

using namespace kv::testing;

// One icon per side, each installed under icons/hicolor/<side>x<side>/apps.
const int kIconSides[] = {16, 32, 64, 128, 256, 512, 1024};

// Every file an install lays out, relative to the prefix, sorted.
std::vector<std::string> expected_files() {
  // The folders come from the build's install macros, so one list fits any prefix. The list is
  // sorted to compare with files_under.
  std::vector<std::string> files{
      std::string(KV_INSTALL_BINDIR) + "/kestrovin",
      std::string(KV_INSTALL_APP_DIR) + "/kestrovin-app",
      std::string(KV_INSTALL_OCR_MODULE_DIR) + "/kestrovin-ocr.so",
      std::string(KV_INSTALL_DATADIR) + "/applications/kestrovin.desktop",
      std::string(KV_INSTALL_DATADIR) + "/metainfo/" + KV_APP_ID + ".metainfo.xml",
  };
  for (int side : kIconSides) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    files.push_back(std::string(KV_INSTALL_DATADIR) + "/icons/hicolor/" + size + "/apps/kestrovin.png");
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every file (not folder) under `root`, relative to it, sorted.
std::vector<std::string> files_under(const std::filesystem::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code forms make a missing or unreadable root end the walk instead of throwing, so a
  // failed install shows up as files missing from the list.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); it != decltype(it)(); it.increment(ec))
    if (!it->is_directory()) out.push_back(std::filesystem::relative(it->path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// One path per line, so a failing comparison prints lists that can be diffed line by line.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

bool executable(const std::filesystem::path& p) {
  struct stat st;
  // All three execute bits must be set, not just the owner's.
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0111;
}

// The staging root is the folder "root" inside the fixture's temporary folder.
class Install : public TempFolder {
 protected:
  // `make install PREFIX=<prefix> DESTDIR=<dir>/root`.
  CommandOutcome install(const std::string& prefix) {
    // DESTDIR goes in the command's environment, so the files land under root() followed by the
    // prefix.
    return run_command({KV_CMAKE, "--install", KV_BUILD_DIR, "--prefix", prefix}, {"DESTDIR=" + root()}, "", 120);
  }
  // `make uninstall PREFIX=<prefix> DESTDIR=<dir>/root`.
  CommandOutcome uninstall(const std::string& prefix) {
    // Runs the project's uninstall script in CMake script mode. KV_BUILD_DIR is joined to its
    // option by string literal concatenation, so it must be a literal.
    return run_command({KV_CMAKE, "-DKV_BUILD=" KV_BUILD_DIR, "-DKV_PREFIX=" + prefix, "-P",
                        KV_SOURCE_DIR "/cmake/KvUninstall.cmake"},
                       {"DESTDIR=" + root()}, "", 120);
  }
  std::string root() const { return path("root"); }
};

TEST_F(Install, LaysOutTheProgramUnderAnyPrefixAndUninstallTakesAwayAllOfItAndNothingElse) {
  for (const std::string prefix : {"/usr", "/opt/kestrovin"}) {
    SCOPED_TRACE(prefix);
    // Each prefix starts from an empty temporary folder, so the second round sees nothing of the
    // first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Plain string concatenation: the prefix starts with a slash, so /usr gives <root>/usr.
    const std::filesystem::path at = root() + prefix;

    const CommandOutcome installed = install(prefix);
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    EXPECT_EQ(joined(files_under(at)), joined(expected_files()));
    // Equal counts under the prefix and under the whole root mean no file was laid out outside the
    // prefix.
    EXPECT_EQ(files_under(root()).size(), expected_files().size()) << "files outside the prefix";
    EXPECT_TRUE(executable(at / KV_INSTALL_BINDIR / "kestrovin"));
    EXPECT_TRUE(executable(at / KV_INSTALL_APP_DIR / "kestrovin-app"));
    // The updater's plugin folder is there, empty: Kestrovin ships none.
    EXPECT_TRUE(std::filesystem::is_directory(at / KV_INSTALL_PLUGIN_DIR));
    EXPECT_TRUE(std::filesystem::is_empty(at / KV_INSTALL_PLUGIN_DIR));
    for (int side : kIconSides) {
      SCOPED_TRACE(side);
      const std::string size = std::to_string(side) + "x" + std::to_string(side);
      const auto icon = decode_file((at / KV_INSTALL_DATADIR / "icons/hicolor" / size / "apps/kestrovin.png").string());
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->width, static_cast<uint32_t>(side));
      EXPECT_EQ(icon->height, static_cast<uint32_t>(side));
      // PNG colour type 6 is truecolour with alpha.
      EXPECT_EQ(icon->color_type, 6);
    }

    // The installed launcher finds the installed whole program, from its
    // own place, whatever the prefix: a mode only the whole program has.
    const CommandOutcome icons =
        run_command({(at / KV_INSTALL_BINDIR / "kestrovin").string(), "--make-icon", path("icons")},
                    {"-DISPLAY", "PATH=/nonexistent"});
    // PATH points nowhere, so success shows the launcher found the program from its own location.
    EXPECT_EQ(icons.status, 0) << icons.err;
    // The icon mode leaves ten files in the folder it was given.
    EXPECT_EQ(files_under(path("icons")).size(), 10u);
    // And the installed program its text reader: reading an icon runs
    // (without the reader it says so and ends with 1).
    const CommandOutcome text = run_command(
        {(at / KV_INSTALL_BINDIR / "kestrovin").string(), "--ocr-test", path("icons/icon_16x16.png")},
        {"-DISPLAY", "PATH=/nonexistent"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    std::filesystem::remove_all(path("icons"));

    // Other programs' files in the same folders stay.
    write_file((at / KV_INSTALL_BINDIR / "other").string(), "#!/bin/sh\n");
    write_file((at / KV_INSTALL_DATADIR / "applications/other.desktop").string(), "[Desktop Entry]\n");
    write_file((at / KV_INSTALL_DATADIR / "icons/hicolor/16x16/apps/other.png").string(), "png");
    const CommandOutcome removed = uninstall(prefix);
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    std::vector<std::string> others{std::string(KV_INSTALL_BINDIR) + "/other",
                                    std::string(KV_INSTALL_DATADIR) + "/applications/other.desktop",
                                    std::string(KV_INSTALL_DATADIR) + "/icons/hicolor/16x16/apps/other.png"};
    std::sort(others.begin(), others.end());
    // Only the added files are left under the prefix.
    EXPECT_EQ(joined(files_under(at)), joined(others));
    EXPECT_FALSE(std::filesystem::exists(at / KV_INSTALL_APP_DIR)) << "the program's own folder stays";
    EXPECT_FALSE(std::filesystem::exists(at / KV_INSTALL_PLUGIN_DIR)) << "the plugin folder stays";
    // Uninstalling again finds nothing more to remove.
    EXPECT_EQ(uninstall(prefix).status, 0);
    // A second uninstall ends with 0 and changes nothing.
    EXPECT_EQ(joined(files_under(at)), joined(others));
  }
}

// The value of `key` in the [Desktop Entry] group.
std::string entry_value(const std::string& text, const std::string& key) {
  std::smatch m;
  // Matches key= at the start of the text or after a newline and takes the rest of that line. The
  // first such line anywhere in the text wins. The key goes into the pattern as it is, so keys
  // must hold no regular expression characters. "(none)" stands for an absent key, which is how
  // the Comment check tests for presence.
  const std::regex line("(^|\n)" + key + "=([^\n]*)");
  return std::regex_search(text, m, line) ? m[2].str() : "(none)";
}

TEST_F(Install, TheDesktopEntryAndTheAppStreamFileValidateAndNameWhatIsInstalled) {
  ASSERT_EQ(install("/usr").status, 0);
  const std::filesystem::path share = std::filesystem::path(root()) / "usr" / KV_INSTALL_DATADIR;
  const std::string desktop = (share / "applications/kestrovin.desktop").string();
  const std::string metainfo = (share / "metainfo" / (KV_APP_ID ".metainfo.xml")).string();

  const CommandOutcome entry_check = run_command({KV_DESKTOP_FILE_VALIDATE, desktop});
  EXPECT_EQ(entry_check.status, 0) << entry_check.out << entry_check.err;
  // Status 0 is not enough: the output must also hold no "error".
  EXPECT_EQ(entry_check.out.find("error"), std::string::npos) << entry_check.out;
  const CommandOutcome metainfo_check = run_command({KV_APPSTREAMCLI, "validate", "--no-net", metainfo});
  EXPECT_EQ(metainfo_check.status, 0) << metainfo_check.out << metainfo_check.err;

  const std::string entry = read_file(desktop);
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n"));
  EXPECT_EQ(entry_value(entry, "Type"), "Application");
  EXPECT_EQ(entry_value(entry, "Name"), "Kestrovin");
  EXPECT_NE(entry_value(entry, "Comment"), "(none)");
  EXPECT_EQ(entry_value(entry, "Categories"), "Graphics;Utility;");
  // It starts the installed launcher and shows the installed icon.
  EXPECT_EQ(entry_value(entry, "Exec"), "kestrovin");
  EXPECT_TRUE(executable(std::filesystem::path(root()) / "usr" / KV_INSTALL_BINDIR / "kestrovin"));
  EXPECT_EQ(entry_value(entry, "Icon"), "kestrovin");
  // kIconSides has 64 but not 48, so the 64 icon is the one that meets this.
  EXPECT_TRUE(std::filesystem::exists(share / "icons/hicolor/48x48/apps/kestrovin.png") ||
              std::filesystem::exists(share / "icons/hicolor/64x64/apps/kestrovin.png"));

  const std::string info = read_file(metainfo);
  // KV_APP_ID is joined into the pattern by string literal concatenation.
  EXPECT_NE(info.find("<id>" KV_APP_ID "</id>"), std::string::npos);
  EXPECT_NE(info.find("<launchable type=\"desktop-id\">kestrovin.desktop</launchable>"), std::string::npos);
  EXPECT_NE(info.find("<binary>kestrovin</binary>"), std::string::npos);
  EXPECT_NE(info.find("<release version=\"" KV_VERSION "\""), std::string::npos);
}

// The names in a comma-separated Debian relation field, versions dropped.
std::set<std::string> package_names(const std::string& field) {
  std::set<std::string> out;
  std::stringstream in(field);
  std::string part;
  while (std::getline(in, part, ',')) {
    part.erase(0, part.find_first_not_of(" \n"));
    out.insert(part.substr(0, part.find_first_of(" (|")));
  }
  return out;
}

TEST_F(Install, TheDebianPackageHoldsTheSameFilesAndNamesWhatTheProgramNeeds) {
  // CPack builds the DEB into path("deb").
  const CommandOutcome built =
      run_command({KV_CPACK, "-G", "DEB", "--config", KV_BUILD_DIR "/CPackConfig.cmake", "-B", path("deb")}, {}, "",
                  280);
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  // dpkg prints the architecture followed by a newline, which is cut off before use.
  const std::string arch = run_command({KV_DPKG, "--print-architecture"}).out;
  // The package file is named kestrovin_<version>_<architecture>.deb.
  const std::string deb = path("deb/kestrovin_" KV_VERSION "_" + arch.substr(0, arch.find('\n')) + ".deb");
  ASSERT_TRUE(std::filesystem::exists(deb)) << built.out;

  auto field = [&](const std::string& name) {
    // dpkg-deb -f prints the field's value; trailing newlines are removed so values compare
    // exactly.
    std::string v = run_command({KV_DPKG_DEB, "-f", deb, name}).out;
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  };
  EXPECT_EQ(field("Package"), "kestrovin");
  EXPECT_EQ(field("Version"), KV_VERSION);
  EXPECT_EQ(field("Architecture"), arch.substr(0, arch.find('\n')));
  EXPECT_EQ(field("Section"), "graphics");
  EXPECT_NE(field("Maintainer"), "");
  // The first line of Description is the summary and the rest is long text, so only the beginning
  // is compared.
  EXPECT_TRUE(field("Description").starts_with("Screenshot utility in the system tray\n")) << field("Description");
  // The libraries from dpkg-shlibdeps, and what the program opens by path.
  const std::set<std::string> depends = package_names(field("Depends"));
  // Names only, since package_names drops versions and alternatives.
  for (const char* needed : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6",
                             "libtesseract5", "zlib1g", "libjpeg62-turbo", "libdeflate0", "libtomlplusplus3",
                             "libxcb1", "libxcb-shm0", "tesseract-ocr-eng", "fonts-inter",
                             "fonts-material-design-icons-iconfont"})
    EXPECT_TRUE(depends.contains(needed)) << needed << " missing from " << field("Depends");
  // Recommends must be exactly this one package.
  EXPECT_EQ(field("Recommends"), "xdg-utils");

  // The same files as an install under /usr, the programs executable.
  const CommandOutcome listing = run_command({KV_DPKG_DEB, "-c", deb});
  ASSERT_EQ(listing.status, 0);
  std::vector<std::string> files;
  std::set<std::string> folders;
  std::istringstream lines(listing.out);
  // Each line of the listing ends with the member's path after "./". A first character of 'd'
  // marks a folder, which is kept apart under the name as listed.
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(line.find("./") + 2);
    if (line[0] == 'd') {
      folders.insert(name);
      continue;
    }
    files.push_back(name);
    // In the package, the two programs must have mode rwxr-xr-x and be owned by root.
    if (name.ends_with("/kestrovin") || name.ends_with("/kestrovin-app"))
      EXPECT_TRUE(line.starts_with("-rwxr-xr-x root/root")) << line;
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected;
  // The package holds the files of an install under /usr, with paths starting with usr/.
  for (const auto& f : expected_files()) expected.push_back("usr/" + f);
  EXPECT_EQ(joined(files), joined(expected));
  // The empty plugin folder must be in the package too.
  EXPECT_TRUE(folders.contains("usr/" KV_INSTALL_PLUGIN_DIR "/")) << listing.out;
}

}  // namespace
}  // namespace kv
