# sanvir_floor: the minimal WebKitGTK program that bench/startup.py compares the
# product's start-up time and memory with.
pkg_check_modules(SANVIR_FLOOR_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
add_executable(sanvir_floor ${CMAKE_CURRENT_LIST_DIR}/floor/floor.c)
target_link_libraries(sanvir_floor PRIVATE PkgConfig::SANVIR_FLOOR_WEBKIT)
