# Capture from a private Xvfb: needs the X build.
set(capture_bench_NEEDS_QT ON)
set(capture_bench_LIBS kv_platform_x11 kv_test_xvfb)
