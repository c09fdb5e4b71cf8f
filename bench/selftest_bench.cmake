# Whole runs of the program's self-test modes against a private Xvfb: needs
# the X build, and the program itself.
set(selftest_bench_NEEDS_QT ON)
set(selftest_bench_LIBS kv_test_xvfb kv_test_pictures Qt6::Gui)
set(selftest_bench_DEFINITIONS KV_APP_PATH="$<TARGET_FILE:kestrovin_launcher>"
                               KV_BARE_GRAB_PATH="$<TARGET_FILE:bare_shm_grab>")
set(selftest_bench_DEPENDS kestrovin_launcher bare_shm_grab)
if(KV_WITH_QT AND NOT TARGET bare_shm_grab)
  # The floor the capture test is held against: a process that grabs the
  # screen once into new shared memory.
  add_executable(bare_shm_grab ${CMAKE_CURRENT_LIST_DIR}/bare_shm_grab.c)
  target_link_libraries(bare_shm_grab PRIVATE PkgConfig::XCB)
endif()
