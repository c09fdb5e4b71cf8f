# The whole application under a private Xvfb, driven through XTEST.
set(scroll_idle_bench_NEEDS_QT ON)
pkg_check_modules(XCB_XTEST QUIET IMPORTED_TARGET xcb-xtest)
if(NOT XCB_XTEST_FOUND)
  set(scroll_idle_bench_MISSING "xcb-xtest (libxcb-xtest0-dev)")
endif()
set(scroll_idle_bench_LIBS kv_test_launched_app)
set(scroll_idle_bench_DEFINITIONS KV_APP_PATH="$<TARGET_FILE:kestrovin_launcher>")
set(scroll_idle_bench_DEPENDS kestrovin_launcher)
