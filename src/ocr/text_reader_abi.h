/* The C interface between Kestrovin and its text reader: a module
 * (kestrovin-ocr.so) beside the program, opened the first time text is
 * read, so that the recognizer and the libraries it brings (Tesseract,
 * Leptonica, OpenMP, the network libraries Tesseract links) are only
 * mapped into sessions that read text.
 *
 * The reader may be called from any thread, also from several at once. */
#ifndef KESTROVIN_TEXT_READER_ABI_H
#define KESTROVIN_TEXT_READER_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface; a module built for another one is not
 * used. */
#define KV_TEXT_READER_ABI 1

/* Grey levels, one byte a pixel, dark text on a light background. */
typedef struct KvTextPage {
  const uint8_t* pixels;
  uint32_t width;
  uint32_t height;
  size_t bytes_per_row;
} KvTextPage;

/* A recognised word and the rectangle of its ink in page pixels (right and
 * bottom exclusive). */
typedef struct KvTextWord {
  const char* utf8; /* NUL-terminated */
  int32_t left, top, right, bottom;
} KvTextWord;

/* One line: its words from left to right and the recognizer's confidence
 * in them, 0 to 100. The words live only during the call. */
typedef void (*KvTextLineFn)(void* context, const KvTextWord* words, size_t count, float confidence);

typedef struct KvTextReader {
  uint32_t abi; /* KV_TEXT_READER_ABI */
  /* Reads the page on up to `max_threads` threads (0: as many as the
   * machine has cores, at most 8) and hands each line to `line`, in
   * reading order, on the calling thread. 0 when the page was read; -1
   * when reading cannot run (no language data). The memory used for the
   * read is given back before it returns, but for one recognizer kept for
   * the next. */
  int (*read_page)(const KvTextPage* page, uint32_t max_threads, KvTextLineFn line, void* context);
} KvTextReader;

/* Exported by the module under this name. */
typedef const KvTextReader* (*KvTextReaderFn)(void);
#define KV_TEXT_READER_SYMBOL "kv_text_reader"

/* The module's file name. */
#define KV_TEXT_READER_MODULE_NAME "kestrovin-ocr.so"

#ifdef __cplusplus
}
#endif

#endif
