# The picture is drawn with Qt.
set(encode_bench_NEEDS_QT ON)
find_package(PNG REQUIRED)
set(encode_bench_LIBS kv_image_codec kv_test_pictures PNG::PNG)
