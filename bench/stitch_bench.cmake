set(stitch_bench_LIBS kv_stitch)
