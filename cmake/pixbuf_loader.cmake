# The gdk-pixbuf loader module, where Debian's libgdk-pixbuf-2.0-dev is installed
# (scripts/setup.sh --desktop). It goes into gdk-pixbuf's module folder under the
# install prefix, so that a home-folder install keeps the system's layout.
if(WIN32)
  return()
endif()
pkg_check_modules(GDK_PIXBUF QUIET IMPORTED_TARGET gdk-pixbuf-2.0 gmodule-2.0)
if(NOT GDK_PIXBUF_FOUND)
  message(STATUS "gdk-pixbuf-2.0 not found: the loader module is not built")
  return()
endif()
pkg_get_variable(vexlora_pixbuf_prefix gdk-pixbuf-2.0 prefix)
pkg_get_variable(vexlora_pixbuf_moduledir gdk-pixbuf-2.0 gdk_pixbuf_moduledir)
pkg_get_variable(GDK_PIXBUF_QUERY_LOADERS gdk-pixbuf-2.0 gdk_pixbuf_query_loaders)
file(RELATIVE_PATH VEXLORA_PIXBUF_MODULE_DIR ${vexlora_pixbuf_prefix} ${vexlora_pixbuf_moduledir})

# The C edge apart, so that the tests and the fuzzer call the same code as gdk-pixbuf.
add_library(vexlora_pixbuf STATIC src/pixbuf_loader/frame_animation.cpp src/pixbuf_loader/picture_pixbuf.cpp
            src/pixbuf_loader/pixbuf_module.cpp)
target_include_directories(vexlora_pixbuf PUBLIC src)
target_compile_options(vexlora_pixbuf PRIVATE ${vexlora_warnings})
target_link_libraries(vexlora_pixbuf PUBLIC vexlora_face PkgConfig::GDK_PIXBUF)
target_compile_definitions(vexlora_pixbuf PUBLIC GDK_PIXBUF_ENABLE_BACKEND)
set_target_properties(vexlora_pixbuf PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(pixbufloader-iff MODULE src/pixbuf_loader/module_entry.cpp)
target_compile_options(pixbufloader-iff PRIVATE ${vexlora_warnings})
# Only fill_info and fill_vtable are the module's to show.
target_link_options(pixbufloader-iff PRIVATE -Wl,--exclude-libs,ALL)
# Under the fuzzers' sanitizers the runtime comes with the program that loads the module.
if(NOT VEXLORA_BUILD_FUZZ)
  target_link_options(pixbufloader-iff PRIVATE -Wl,-z,defs)
endif()
target_link_libraries(pixbufloader-iff PRIVATE vexlora_pixbuf)
set(VEXLORA_PIXBUF_MODULE_FILE ${VEXLORA_PIXBUF_MODULE_DIR}/libpixbufloader-iff.so)

# A loader cache of the system's loaders and the built module, as gdk-pixbuf-query-loaders
# writes it for a home-folder install: the tests and the benchmark point GDK_PIXBUF_MODULE_FILE here.
set(VEXLORA_PIXBUF_LOADER_CACHE ${PROJECT_BINARY_DIR}/pixbuf_loaders.cache)
# A sanitized module loads only into a process whose first libraries are the sanitizers' runtimes.
set(vexlora_query_env "")
if(VEXLORA_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE vexlora_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                  OUTPUT_VARIABLE vexlora_ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(vexlora_query_env ${CMAKE_COMMAND} -E env LD_PRELOAD=${vexlora_asan}:${vexlora_ubsan} ASAN_OPTIONS=detect_leaks=0)
endif()
add_custom_command(OUTPUT ${VEXLORA_PIXBUF_LOADER_CACHE}
  COMMAND ${vexlora_query_env} sh -c "\"$1\" \"$2\"/*.so \"$3\" >\"$4\"" sh ${GDK_PIXBUF_QUERY_LOADERS}
          ${vexlora_pixbuf_moduledir} $<TARGET_FILE:pixbufloader-iff> ${VEXLORA_PIXBUF_LOADER_CACHE}
  DEPENDS pixbufloader-iff
  VERBATIM)
add_custom_target(vexlora_loader_cache ALL DEPENDS ${VEXLORA_PIXBUF_LOADER_CACHE})
