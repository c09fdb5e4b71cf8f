/*
 * Runs Tesseract's layout analysis alone over one horizontal band of a grey page and collects its
 * text blocks and their lines, shifted back into page coordinates by the band's top row.
 */
#include "ocr/reader/band_layout.h"

#include <tesseract/baseapi.h>
#include <tesseract/pageiterator.h>

#include <memory>

namespace kv {
namespace {

PixelBox box_at(const tesseract::PageIterator& it, tesseract::PageIteratorLevel level, int32_t dy) {
  int l = 0, t = 0, r = 0, b = 0;
  it.BoundingBox(level, &l, &t, &r, &b);
  return {l, t + dy, r, b + dy};
}

}  // namespace

std::vector<TextBlock> band_layout(const GrayView& page, uint32_t top, uint32_t bottom) {
  std::vector<TextBlock> blocks;
  if (bottom <= top || page.width == 0) return blocks;
  // Page segmentation alone needs no language data.
  tesseract::TessBaseAPI api;
  api.InitForAnalysePage();
  api.SetPageSegMode(tesseract::PSM_AUTO);
  // The image starts at row top and spans bottom - top rows, so Tesseract's boxes are
  // band-relative until box_at adds dy.
  api.SetImage(page.row(top), static_cast<int>(page.width), static_cast<int>(bottom - top), 1,
               static_cast<int>(page.bytes_per_row));
  api.SetSourceResolution(72);
  std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
  if (!it || it->Empty(tesseract::RIL_TEXTLINE)) return blocks;
  const int32_t dy = static_cast<int32_t>(top);
  bool text = false;
  do {
    // text stays false until a text block has been pushed, so blocks.back() is never reached on an
    // empty list, and lines of non-text blocks are skipped.
    if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
      text = PTIsTextType(it->BlockType());
      if (text) blocks.push_back({box_at(*it, tesseract::RIL_BLOCK, dy), {}});
    }
    if (text) blocks.back().lines.push_back(box_at(*it, tesseract::RIL_TEXTLINE, dy));
  } while (it->Next(tesseract::RIL_TEXTLINE));
  return blocks;
}

}  // namespace kv
