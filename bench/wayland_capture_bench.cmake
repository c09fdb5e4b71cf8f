# The whole application under a private headless sway (a 4K output at
# scale 2 beside a 1080p one), driven by `kestrovin --capture` and wtype.
set(wayland_capture_bench_NEEDS_QT ON)
set(wayland_capture_bench_LIBS kv_test_wayland kv_platform_wayland_capture kv_overlay_draw)
set(wayland_capture_bench_DEFINITIONS KV_APP_PATH="$<TARGET_FILE:kestrovin_launcher>"
  KV_TEST_WINDOW_PATH="$<TARGET_FILE:kv_wayland_test_window>")
set(wayland_capture_bench_DEPENDS kestrovin_launcher kv_wayland_test_window)
