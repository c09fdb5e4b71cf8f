# The crops and pages are drawn with Qt; the module the build made reads
# them, and the 8K page is read by the program itself.
set(ocr_bench_NEEDS_QT ON)
set(ocr_bench_LIBS kv_test_word_lines kv_ocr kv_bitmap kv_test_text_reader)
set(ocr_bench_DEFINITIONS KV_APP_PATH="$<TARGET_FILE:kestrovin_launcher>")
set(ocr_bench_DEPENDS kestrovin_launcher kestrovin_ocr)
