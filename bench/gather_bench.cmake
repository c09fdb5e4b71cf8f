# The gather alone and behind the X11 capture: needs the X build.
set(gather_bench_NEEDS_QT ON)
set(gather_bench_LIBS kv_capture kv_platform_x11 kv_test_xvfb)
