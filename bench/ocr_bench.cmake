# The crops are drawn with Qt.
set(ocr_bench_NEEDS_QT ON)
set(ocr_bench_LIBS kv_ocr kv_bitmap)
