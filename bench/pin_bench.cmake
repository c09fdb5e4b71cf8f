# Pins on a private Xvfb: needs the X build.
set(pin_bench_NEEDS_QT ON)
set(pin_bench_LIBS kv_pin kv_platform_qt kv_test_xvfb)
