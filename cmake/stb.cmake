# stb_image_write comes from Debian's libstb-dev: either its shared library, or
# its header compiled into the program (needed where libstb is not available).
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

add_library(vexlora_stb INTERFACE)
if(VEXLORA_STB_FROM_HEADER)
  add_library(vexlora_stb_impl STATIC ${CMAKE_CURRENT_LIST_DIR}/../src/png_output/stb_image_write_impl.c)
  target_include_directories(vexlora_stb_impl PUBLIC ${STB_INCLUDE_DIRS})
  target_link_libraries(vexlora_stb INTERFACE vexlora_stb_impl)
else()
  target_link_libraries(vexlora_stb INTERFACE PkgConfig::STB)
endif()
