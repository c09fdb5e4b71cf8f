// Icons by the id of an application's windows, from an icon theme and
// desktop entries of the test's own.
#include "platform/qt/app_id_icons.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>

namespace kv {
namespace {

namespace fs = std::filesystem;

void write_picture(const std::string& file, QRgb colour) {
  fs::create_directories(fs::path(file).parent_path());
  QImage image(48, 48, QImage::Format_ARGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(file)));
}

// The colour in the middle of an icon, as 0xRRGGBB; 0 for none.
uint32_t middle_of(const ImageRef& icon) {
  if (!icon || icon->width() == 0) return 0;
  const uint8_t* p = icon->bytes() + (icon->height() / 2) * icon->bytes_per_row() + (icon->width() / 2) * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST(AppIdIcons, TheThemesIconElseTheDesktopEntrysElseTheLastPartOfTheId) {
  std::string root = (fs::temp_directory_path() / "kv-icons-XXXXXX").string();
  ASSERT_TRUE(::mkdtemp(root.data()));
  const std::string theme = root + "/share/icons/hicolor";
  fs::create_directories(theme);
  std::ofstream(theme + "/index.theme")
      << "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nContext=Applications\nType=Fixed\n";
  write_picture(theme + "/48x48/apps/kv-viewer.png", 0xffff0000);
  write_picture(theme + "/48x48/apps/kv-green.png", 0xff00ff00);
  write_picture(root + "/pictures/blue.png", 0xff0000ff);
  fs::create_directories(root + "/share/applications");
  std::ofstream(root + "/share/applications/org.example.Entry.desktop")
      << "[Desktop Entry]\nIcon=" << root << "/pictures/blue.png\n";
  std::ofstream(root + "/share/applications/green.desktop") << "[Desktop Entry]\nStartupWMClass=GreenApp\nIcon=kv-green\n";
  std::ofstream(root + "/share/applications/missing.desktop") << "[Desktop Entry]\nIcon=" << root << "/none.png\n";
  ::setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (root + "/share").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "app_id_icons_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QIcon::setThemeSearchPaths({QString::fromStdString(root + "/share/icons")});
  QIcon::setThemeName("hicolor");

  struct Case {
    const char* id;
    uint32_t colour;
  } cases[] = {
      {"kv-viewer", 0xff0000},                  // the theme's icon of that name
      {"KV-Viewer", 0xff0000},                  // in lower case
      {"org.example.Entry", 0x0000ff},          // its desktop entry's file
      {"GreenApp", 0x00ff00},                   // the entry whose window class it is
      {"org.example.kv-viewer", 0xff0000},      // the id's last part
      {"missing", 0},                           // an entry naming no file there is
      {"org.example.Nothing", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(middle_of(AppIdIcons(32).icon_for(0, c.id)), c.colour);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace kv
