#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/files.h"
#include "support/files.h"

namespace kv {
namespace {

// A file is read whole when it holds no more than the limit, and not at
// all when it holds more, around the sizes where the reading changes step.
TEST(ReadRegularFile, SizeLimit) {
  std::string folder = (std::filesystem::temp_directory_path() / "kv-read-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/f";
  struct Case {
    size_t size, limit;
    bool read;
  } cases[] = {
      {0, 0, true},           {1, 0, false},          {5, 5, true},           {6, 5, false},
      {16384, 16384, true},   {16385, 16384, false},  {16383, 16384, true},   {40000, 20000, false},
      {40000, 40000, true},   {40000, SIZE_MAX, true}, {0, SIZE_MAX, true},
  };
  for (const auto& c : cases) {
    std::string bytes(c.size, 'x');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    testing::write_file(path, bytes);
    const auto got = read_regular_file(path, c.limit);
    ASSERT_EQ(got.has_value(), c.read) << c.size << " bytes, limit " << c.limit;
    if (got) EXPECT_EQ(*got, bytes) << c.size << " bytes, limit " << c.limit;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kv
