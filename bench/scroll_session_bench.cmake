# The scrolling-capture session against a private Xvfb: needs the X build.
set(scroll_session_bench_NEEDS_QT ON)
set(scroll_session_bench_LIBS kv_scroll kv_platform_x11 kv_test_xvfb)
