/*
 * Exercises compose_selection_image. It takes a page image, a selection in points, a list of
 * annotations and a scale, and returns the cropped, marked image in device pixels, or nothing when
 * no pixel is left. The tests check the output size and pixel format, a byte-exact crop when there
 * are no marks, selections partly or wholly off the page, and a pixelate that reads page pixels
 * outside the crop.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "draw/probe.h"
#include "image/qimage_bridge.h"
#include "overlay/draw/annotation_renderer.h"
#include "selftest/test_page.h"

namespace kv::testing {
namespace {

TEST(Compose, TheRenderSceneGivesA1520By880Image) {
  ensure_gui_application();
  const ImageRef page = make_test_page();
  ASSERT_EQ(page->width(), 1600u);
  // The 760 x 440 point selection at scale 2 gives 1520 x 880 pixels. Its origin (20, 20) points
  // is page pixel (40, 40), so page point p becomes crop pixel (p - 20) * 2.
  const ImageRef out = compose_selection_image(page, {20, 20, 760, 440}, render_test_annotations(), 2);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->width(), 1520u);
  EXPECT_EQ(out->height(), 880u);
  EXPECT_TRUE(out->is_bgra_premultiplied());
  const QImage img = qimage_of(out);
  // The composed image is the page shifted by (40, 40) pixels with the marks:
  // the red rectangle's top edge at y = 70 points on the page...
  EXPECT_TRUE(near_rgb(img.pixelColor((500 - 20) * 2, (70 - 20) * 2), 255, 59, 48, 6));
  // ...the text "Check this" in red...
  int red = 0;
  // Page rows 300 to 320 points become crop rows 560 to 600, and columns 430 to 500 become 820 to
  // 960.
  for (int y = (300 - 20) * 2; y < (320 - 20) * 2; ++y)
    for (int x = (430 - 20) * 2; x < (500 - 20) * 2; ++x) red += near_rgb(img.pixelColor(x, y), 255, 59, 48, 20);
  EXPECT_GT(red, 100);
  // ...and untouched page elsewhere.
  EXPECT_TRUE(near_rgb(img.pixelColor((700 - 20) * 2, (450 - 20) * 2), 245, 245, 247, 1));
}

TEST(Compose, AnEmptyListGivesThePlainCropByteForByte) {
  ensure_gui_application();
  const ImageRef page = make_test_page();
  for (uint32_t scale : {1u, 2u}) {
    const Rect sel{20, 20, 300, 200};
    const ImageRef crop = compose_selection_image(page, sel, {}, scale);
    ASSERT_TRUE(crop);
    ASSERT_EQ(crop->width(), 300 * scale);
    ASSERT_EQ(crop->height(), 200 * scale);
    // Each crop row must equal the page row 20*scale rows down, starting 20*scale*4 bytes in (four
    // bytes a pixel). Only width*4 bytes are compared, so each image may have its own
    // bytes_per_row.
    for (uint32_t y = 0; y < crop->height(); ++y)
      ASSERT_EQ(std::memcmp(crop->bytes() + y * crop->bytes_per_row(),
                            page->bytes() + (y + 20 * scale) * page->bytes_per_row() + 20 * scale * 4, crop->width() * 4),
                0)
          << y;
  }
}

TEST(Compose, RectanglesOffTheImageAreCutOrGiveNothing) {
  ensure_gui_application();
  const ImageRef page = make_test_page();  // 800 x 500 points at scale 2
  struct Case {
    Rect rect;
    uint32_t width, height;  // 0: no image
  } cases[] = {
      {{700, 400, 200, 200}, 200, 200},
      {{-10, -10, 20, 20}, 20, 20},
      {{900, 0, 10, 10}, 0, 0},
      {{10, 10, 0.2, 10}, 0, 0},
  };
  // The 800 x 500 point page cuts (700, 400, 200, 200) to 100 x 100 points, which is 200 pixels,
  // and (-10, -10, 20, 20) to 10 x 10. A rect starting at x 900 is wholly off the page. A
  // 0.2-point width is 0.4 device pixels. Each case runs with and without marks.
  for (const Case& k : cases)
    for (bool marks : {false, true}) {
      std::vector<Annotation> list;
      if (marks) list = render_test_annotations();
      const ImageRef out = compose_selection_image(page, k.rect, list, 2);
      if (k.width == 0) {
        EXPECT_FALSE(out);
      } else {
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), k.width);
        EXPECT_EQ(out->height(), k.height);
      }
    }
}

TEST(Compose, APixelateAtTheCropEdgeAveragesItsTrueNeighbours) {
  ensure_gui_application();
  // Left half black, right half white, 200 x 100 points at scale 2.
  QImage shot(400, 200, QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::white);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) shot.setPixelColor(x, y, Qt::black);
  Annotation a;
  a.kind = AnnotationKind::Pixelate;
  a.start = {95, 20};  // one 10-point block across the black/white edge
  a.end = {105, 30};
  const ImageRef out = compose_selection_image(image_from_qimage(shot), {100, 0, 100, 100}, {a}, 2);
  ASSERT_TRUE(out);
  // Crop pixel (2, 50) is page pixel (202, 50). The block spans page points 95 to 105, pixels 190
  // to 210, half black and half white, so its mean is near 128 only if pixels left of the crop at
  // 200 are read.
  const QColor c = qimage_of(out).pixelColor(2, 50);
  EXPECT_NEAR(c.red(), 128, 8) << "grey: half of the block lies left of the crop";
}

}  // namespace
}  // namespace kv::testing
