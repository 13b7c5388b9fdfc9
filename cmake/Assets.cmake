# The built-in asset table and the embedded icon, generated at build time.
#
# tools/assetgen compresses every file of SANVIR_FRONTEND_DIR with Brotli into
# asset_table.cpp and embeds icons/png/256.png into embedded_icon.cpp; both go
# into the static library sanvir_assets, which also carries the Brotli decoder
# that AssetStore (in sanvir_core) needs.
#
# The generator always runs on the build machine. A native build makes it an
# ordinary target; a cross build (Windows) compiles it with the host's C++
# compiler, since a tool built by the cross compiler could not run here.
#
# Brotli decoder: libbrotlidec through pkg-config, natively and in the Windows
# cross build (scripts/build-brotli-windows makes a mingw build with its .pc).
# Failing that, Windows takes the target named by SANVIR_BROTLIDEC_TARGET
# (default brotlidec_win), defined anywhere in the project, that carries the
# decoder library and its include folder.

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _sanvir_root)
set(_assets_gen_dir ${CMAKE_BINARY_DIR}/generated/assets)
set(_assetgen_source ${_sanvir_root}/tools/assetgen/assetgen.cpp)
set(_icon_png ${_sanvir_root}/icons/png/256.png)

if(CMAKE_CROSSCOMPILING)
  find_program(SANVIR_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH
    DOC "C++ compiler of the build machine, for build-time tools")
  if(NOT SANVIR_HOST_CXX)
    message(FATAL_ERROR "No host C++ compiler found for tools/assetgen; set SANVIR_HOST_CXX")
  endif()
  set(_assetgen ${CMAKE_BINARY_DIR}/host-tools/assetgen)
  add_custom_command(
    OUTPUT ${_assetgen}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
    COMMAND ${SANVIR_HOST_CXX} -std=c++20 -O2 -o ${_assetgen} ${_assetgen_source} -lbrotlienc -lbrotlicommon
    DEPENDS ${_assetgen_source}
    COMMENT "Building assetgen for the build machine"
    VERBATIM)
  add_custom_target(sanvir_assetgen DEPENDS ${_assetgen})
else()
  pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
  add_executable(sanvir_assetgen ${_assetgen_source})
  target_link_libraries(sanvir_assetgen PRIVATE PkgConfig::BROTLIENC)
  set_target_properties(sanvir_assetgen PROPERTIES OUTPUT_NAME assetgen RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  set(_assetgen $<TARGET_FILE:sanvir_assetgen>)
endif()

# CONFIGURE_DEPENDS re-globs at build time, so a file added to the folder is
# picked up as well as a changed one.
# A removed file changes no remaining file's time, so the list itself is a
# dependency too (rewritten only when it differs).
file(GLOB_RECURSE _frontend_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${SANVIR_FRONTEND_DIR}/*)
list(JOIN _frontend_files "\n" _frontend_list)
file(CONFIGURE OUTPUT ${_assets_gen_dir}/frontend-files.txt CONTENT "${SANVIR_FRONTEND_DIR}\n${_frontend_list}\n" @ONLY)

add_custom_command(
  OUTPUT ${_assets_gen_dir}/asset_table.cpp
  COMMAND ${_assetgen} table ${_assets_gen_dir}/asset_table.cpp ${SANVIR_FRONTEND_DIR}
  DEPENDS sanvir_assetgen ${_assetgen} ${_frontend_files} ${_assets_gen_dir}/frontend-files.txt
  COMMENT "Compressing the front-end folder into the asset table"
  VERBATIM)
add_custom_command(
  OUTPUT ${_assets_gen_dir}/embedded_icon.cpp
  COMMAND ${_assetgen} blob ${_assets_gen_dir}/embedded_icon.cpp embedded_icon_png ${_icon_png}
  DEPENDS sanvir_assetgen ${_assetgen} ${_icon_png}
  COMMENT "Embedding the application icon"
  VERBATIM)

add_library(sanvir_assets STATIC ${_assets_gen_dir}/asset_table.cpp ${_assets_gen_dir}/embedded_icon.cpp)
target_include_directories(sanvir_assets PUBLIC ${_sanvir_root}/src)

if(NOT WIN32)
  pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
  target_link_libraries(sanvir_assets PUBLIC PkgConfig::BROTLIDEC)
else()
  pkg_check_modules(BROTLIDEC QUIET IMPORTED_TARGET libbrotlidec)
  if(BROTLIDEC_FOUND)
    target_link_libraries(sanvir_assets PUBLIC PkgConfig::BROTLIDEC)
  else()
    set(SANVIR_BROTLIDEC_TARGET brotlidec_win CACHE STRING "target that provides the Brotli decoder for Windows")
    # Checked once every folder is read, so the target may be defined after this file.
    function(_sanvir_link_brotlidec)
      if(NOT TARGET ${SANVIR_BROTLIDEC_TARGET})
        message(FATAL_ERROR "No Brotli decoder for Windows: neither libbrotlidec through pkg-config "
                            "(scripts/build-brotli-windows) nor a target ${SANVIR_BROTLIDEC_TARGET}")
      endif()
      target_link_libraries(sanvir_assets PUBLIC ${SANVIR_BROTLIDEC_TARGET})
    endfunction()
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _sanvir_link_brotlidec)
  endif()
endif()

# The round-trip test compares the table with the folder it came from, which a
# build may point elsewhere; hand the test that folder once the tests exist.
function(_sanvir_assets_test_folder)
  if(TARGET unit_tests)
    target_compile_definitions(unit_tests PRIVATE SANVIR_FRONTEND_DIR="${SANVIR_FRONTEND_DIR}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _sanvir_assets_test_folder)
