# nlohmann-json for the Windows cross build: the header-only library from the
# build machine's Debian package. Its packaged CMake configuration would put all of
# /usr/include on the cross compiler's include path (shadowing mingw's C library
# headers with glibc's), so only the nlohmann folder is exposed, through a staging
# folder in the build tree.
find_path(nlohmann_json_INCLUDE_DIR nlohmann/json.hpp
  PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(nlohmann_json_INCLUDE_DIR)
  file(STRINGS "${nlohmann_json_INCLUDE_DIR}/nlohmann/detail/abi_macros.hpp" _nj_version_lines
    REGEX "^#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) ")
  set(_nj_parts)
  foreach(_part MAJOR MINOR PATCH)
    string(REGEX REPLACE ".*#define NLOHMANN_JSON_VERSION_${_part} ([0-9]+).*" "\\1" _v "${_nj_version_lines}")
    list(APPEND _nj_parts "${_v}")
  endforeach()
  list(JOIN _nj_parts "." nlohmann_json_VERSION)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(nlohmann_json
  REQUIRED_VARS nlohmann_json_INCLUDE_DIR VERSION_VAR nlohmann_json_VERSION)
if(nlohmann_json_FOUND AND NOT TARGET nlohmann_json::nlohmann_json)
  set(_nj_stage "${CMAKE_BINARY_DIR}/windows-include")
  if(NOT EXISTS "${_nj_stage}/nlohmann")
    file(MAKE_DIRECTORY "${_nj_stage}")
    file(CREATE_LINK "${nlohmann_json_INCLUDE_DIR}/nlohmann" "${_nj_stage}/nlohmann" SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_nj_stage}")
endif()
