# The picture is drawn with Qt.
set(encode_bench_NEEDS_QT ON)
set(encode_bench_LIBS kv_image_codec kv_test_pictures kv_test_image_codec)
