# Overlay frames and the composed image, drawn offscreen: needs Qt.
set(draw_bench_NEEDS_QT ON)
set(draw_bench_LIBS kv_test_draw kv_platform_qt)
