// The text reader module, opened on first use: what the user is told when
// it is missing or broken, and that the one the build made reads. Its own
// program, so that no other test has opened the module before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ocr/recognize_text.h"
#include "ocr/text_reader_module.h"
#include "ocr/text_report.h"
#include "output/image_codec.h"
#include "support/fake_platform.h"
#include "support/text_reader_for_tests.h"
#include "ui/toast.h"

namespace kv {
namespace {

using namespace kv::testing;

TEST(TextReaderModule, AMissingOrBrokenModuleIsToldAndTheBuiltOneReads) {
  FakePlatform p;
  const ImageRef blank = make_image(300, 80, [](uint32_t, uint32_t) { return 0xffffffffu; });
  const std::string not_a_library = ::testing::TempDir() + "kestrovin-ocr.so";
  std::ofstream(not_a_library) << "not a library";
  struct Case {
    const char* what;
    std::string path;
    std::string problem;  // its beginning
  } cases[] = {
      {"missing", "/nonexistent/kestrovin-ocr.so", "Text recognition isn't installed: kestrovin-ocr.so is missing"},
      {"not a library", not_a_library, "Couldn't load text recognition: " + not_a_library},
      {"another library", "/lib/x86_64-linux-gnu/libz.so.1",
       "Couldn't load text recognition: /lib/x86_64-linux-gnu/libz.so.1 belongs to another version of Kestrovin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    use_text_reader_module_for_testing(c.path);
    std::string problem;
    EXPECT_EQ(text_reader(&problem), nullptr);
    EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem);
    EXPECT_EQ(recognize_text(blank, 1), std::nullopt);
    // The text action tells the user, and copies nothing.
    recognize_text_in_background(blank, 1);
    p.dispatch.drain_background();
    p.dispatch.drain_main();
    ASSERT_NE(current_toast_message(), nullptr);
    EXPECT_EQ(current_toast_message()->substr(0, c.problem.size()), c.problem);
    EXPECT_TRUE(p.pasteboard.texts.empty());
    p.timers.advance(10);
  }
  // Once it is there, it is opened, and stays open.
  use_built_text_reader();
  const KvTextReader* reader = text_reader();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(recognize_text(blank, 1), "");
  use_text_reader_module_for_testing("/nonexistent/kestrovin-ocr.so");
  EXPECT_EQ(text_reader(), reader);
}

TEST(TextReaderModule, IsLookedForBesideTheProgram) {
  // Relative to the running program's folder, wherever that is.
  const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  const std::string path = text_reader_module_path();
  EXPECT_TRUE(path.starts_with(folder + "/")) << path;
  EXPECT_TRUE(path.ends_with("/kestrovin-ocr.so")) << path;
}

}  // namespace
}  // namespace kv
