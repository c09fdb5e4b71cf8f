# The whole application under a private Xvfb with a window manager and a
# tray, driven with xdotool; the page is drawn with Qt.
set(tray_text_bench_NEEDS_QT ON)
pkg_check_modules(XCB_XTEST QUIET IMPORTED_TARGET xcb-xtest)
if(NOT XCB_XTEST_FOUND)
  set(tray_text_bench_MISSING "xcb-xtest (libxcb-xtest0-dev)")
endif()
set(tray_text_bench_LIBS kv_test_word_lines kv_test_launched_app Qt6::Gui)
set(tray_text_bench_DEFINITIONS KV_APP_PATH="$<TARGET_FILE:kestrovin_launcher>")
set(tray_text_bench_DEPENDS kestrovin_launcher)
