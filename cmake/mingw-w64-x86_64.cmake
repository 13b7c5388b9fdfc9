# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, so
# std::thread and friends work), linked statically: the exe needs no MinGW DLL
# beside it, only system DLLs.
#
# Dependencies come from Debian packages of the build machine:
# - nlohmann-json and GoogleTest through cmake/windows-modules (header-only, and
#   built from Debian's source copy, respectively);
# - Brotli's decoder through pkg-config in a prefix inside the build folder, made
#   by scripts/build-brotli-windows from Debian's brotli source package.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SANVIR_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${SANVIR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SANVIR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SANVIR_MINGW_TRIPLE}-windres)

# Never pick up the build machine's own libraries or package configurations.
set(CMAKE_FIND_ROOT_PATH /usr/${SANVIR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/windows-modules")

# Windows test programs run through Wine; gtest's test discovery then happens
# when ctest runs, not at build time (the build must not need Wine).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine-exec")
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# pkg-config sees only the cross prefix.
set(SANVIR_WINDOWS_PREFIX "${CMAKE_BINARY_DIR}/brotli")
set(ENV{PKG_CONFIG_LIBDIR} "${SANVIR_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
list(APPEND CMAKE_FIND_ROOT_PATH "${SANVIR_WINDOWS_PREFIX}")
# pkg_check_modules also searches <prefix>/lib/pkgconfig of every CMAKE_PREFIX_PATH entry.
list(APPEND CMAKE_PREFIX_PATH "${SANVIR_WINDOWS_PREFIX}")

get_property(_sanvir_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _sanvir_in_try_compile AND NOT EXISTS "${SANVIR_WINDOWS_PREFIX}/lib/libbrotlidec.a")
  message(STATUS "Building Brotli's decoder for Windows into ${SANVIR_WINDOWS_PREFIX}")
  execute_process(
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-brotli-windows" "${SANVIR_WINDOWS_PREFIX}"
    RESULT_VARIABLE _sanvir_brotli_rc)
  if(NOT _sanvir_brotli_rc EQUAL 0)
    message(FATAL_ERROR "scripts/build-brotli-windows failed (${_sanvir_brotli_rc})")
  endif()
endif()
