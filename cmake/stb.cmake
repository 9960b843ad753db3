# stb_image_write comes from Debian's libstb-dev: either its shared library, or
# its header compiled into the program (needed where libstb is not available).
if(WIN32)
  # pkg-config knows no stb for the mingw target; the Debian header is plain C and serves it too.
  # Only its own folder is added, so no Linux header can shadow the mingw ones.
  find_path(STB_INCLUDE_DIRS stb_image_write.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  if(NOT VEXLORA_STB_FROM_HEADER)
    message(FATAL_ERROR "The Windows build needs VEXLORA_STB_FROM_HEADER=ON: libstb is a Linux library")
  endif()
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
endif()

add_library(vexlora_stb INTERFACE)
if(VEXLORA_STB_FROM_HEADER)
  add_library(vexlora_stb_impl STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/png_output/stb_image_write_impl.c)
  target_include_directories(vexlora_stb_impl PUBLIC ${STB_INCLUDE_DIRS})
  target_link_libraries(vexlora_stb INTERFACE vexlora_stb_impl)
else()
  target_link_libraries(vexlora_stb INTERFACE PkgConfig::STB)
endif()
