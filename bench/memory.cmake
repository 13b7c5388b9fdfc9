# sanvir_mem_<variant>: the application with other engine memory settings than
# the shipped ones (the engine's defaults), for bench/memory.py to measure beside
# it and the floor. Each is built from the application's own sources with the
# engine file's context creation replaced; configuring fails if that line is no
# longer there.
if(NOT TARGET sanvir OR NOT TARGET sanvir_gtk_host)
  return()
endif()

set(_shipped "WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);")
# The engine's cache model for a program that shows documents with a little
# browsing: smaller memory and disk caches than a web browser's.
set(_variant_document_browser "${_shipped}
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);")
# Web processes that start giving memory back at a third of 200 MB and look
# every 2 s (the engine's defaults: a limit from the machine's memory, 30 s).
set(_variant_memory_pressure "WebKitMemoryPressureSettings* bench_pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(bench_pressure, 200);
  webkit_memory_pressure_settings_set_poll_interval(bench_pressure, 2.0);
  WebKitWebContext* web = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, \"website-data-manager\", data,
                                                          \"memory-pressure-settings\", bench_pressure, nullptr));
  webkit_memory_pressure_settings_free(bench_pressure);")

# The application's sources are compiled once, in the object library it links.
get_target_property(_sources sanvir_gtk_host SOURCES)
get_target_property(_dir sanvir_gtk_host SOURCE_DIR)
set(_engine "")
foreach(s ${_sources})
  cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${_dir} OUTPUT_VARIABLE _abs)
  file(READ ${_abs} _text)
  string(FIND "${_text}" "${_shipped}" _at)
  if(NOT _at EQUAL -1)
    set(_engine ${s})
    set(_engine_text "${_text}")
  endif()
endforeach()
if(NOT _engine)
  message(FATAL_ERROR "bench/memory.cmake: no source of sanvir holds the line\n  ${_shipped}\n"
                      "The engine's memory settings moved: update the variants here.")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_dir}/${_engine})

get_target_property(_libs sanvir LINK_LIBRARIES)
# pkg-config's imported targets belong to the folder that made them; make the
# engine's here under the same name.
if("PkgConfig::WEBKIT" IN_LIST _libs AND NOT TARGET PkgConfig::WEBKIT)
  pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 x11)
endif()
get_target_property(_defs sanvir_gtk_host COMPILE_DEFINITIONS)
get_target_property(_incs sanvir_gtk_host INCLUDE_DIRECTORIES)
foreach(variant document_browser memory_pressure)
  string(REPLACE "${_shipped}" "${_variant_${variant}}" _text "${_engine_text}")
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/memory_variants/${variant}.cpp)
  # Rewritten only when it changes, so a configure run does not rebuild it.
  set(_old "")
  if(EXISTS ${_file})
    file(READ ${_file} _old)
  endif()
  if(NOT _old STREQUAL _text)
    file(WRITE ${_file} "${_text}")
  endif()
  set(_variant_sources "")
  foreach(s ${_sources})
    if(s STREQUAL _engine)
      list(APPEND _variant_sources ${_file})
    else()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${_dir} OUTPUT_VARIABLE _abs)
      list(APPEND _variant_sources ${_abs})
    endif()
  endforeach()
  # Built for `make bench` only (target sanvir_mem_variants), not with every build.
  add_executable(sanvir_mem_${variant} EXCLUDE_FROM_ALL ${_variant_sources})
  list(APPEND _mem_variants sanvir_mem_${variant})
  target_include_directories(sanvir_mem_${variant} PRIVATE ${_incs})
  target_link_libraries(sanvir_mem_${variant} PRIVATE ${_libs})
  target_compile_definitions(sanvir_mem_${variant} PRIVATE ${_defs})
  add_dependencies(sanvir_mem_${variant} sanvir-navigation-guard)
endforeach()
add_custom_target(sanvir_mem_variants DEPENDS ${_mem_variants})
