# libvexlora, the library others build on: the face (include/vexlora/vexlora.h) over the
# inside. A shared libvexlora.so.0 shows the face alone (hidden visibility and a version
# script); the static face is for the builds that link everything into one file (Windows,
# WebAssembly, the fuzzers). Installed with a pkg-config file and a CMake package.
set(VEXLORA_SOVERSION 0)
# The project's version is the library's: major.minor, with a patch level of 0 unless it names one.
set(VEXLORA_VERSION_PATCH 0)
if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
  set(VEXLORA_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
configure_file(${PROJECT_SOURCE_DIR}/include/vexlora/vexlora_version.h.in
               ${PROJECT_BINARY_DIR}/include/vexlora/vexlora_version.h @ONLY)
set(vexlora_face_includes $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                          $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
target_include_directories(vexlora_internals PUBLIC ${vexlora_face_includes})

add_library(vexlora_static STATIC src/library/vexlora.cpp)
target_include_directories(vexlora_static PUBLIC ${vexlora_face_includes})
target_compile_options(vexlora_static PRIVATE ${vexlora_warnings})
target_link_libraries(vexlora_static PRIVATE vexlora_internals)
set_target_properties(vexlora_static PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(WIN32 OR EMSCRIPTEN)
  option(VEXLORA_SHARED "Link the programs against the shared libvexlora" OFF)
else()
  option(VEXLORA_SHARED "Link the programs against the shared libvexlora" ON)
endif()

# The fuzzers' sanitizers are linked into programs, never into a shared library: they take the static face.
if(NOT WIN32 AND NOT EMSCRIPTEN AND NOT VEXLORA_BUILD_FUZZ)
  add_library(vexlora_shared SHARED src/library/vexlora.cpp)
  target_include_directories(vexlora_shared PUBLIC ${vexlora_face_includes})
  target_compile_options(vexlora_shared PRIVATE ${vexlora_warnings})
  target_link_libraries(vexlora_shared PRIVATE vexlora_internals)
  set(vexlora_symbol_map ${PROJECT_SOURCE_DIR}/src/library/vexlora.map)
  target_link_options(vexlora_shared PRIVATE -Wl,--version-script=${vexlora_symbol_map} -Wl,-z,defs
                      -Wl,--exclude-libs,ALL)
  set_target_properties(vexlora_shared PROPERTIES
    OUTPUT_NAME vexlora
    VERSION ${VEXLORA_SOVERSION}.${PROJECT_VERSION_MINOR}.${VEXLORA_VERSION_PATCH}
    SOVERSION ${VEXLORA_SOVERSION}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${vexlora_symbol_map}
    EXPORT_NAME vexlora)
  add_library(vexlora::vexlora ALIAS vexlora_shared)
endif()

# What the front ends link: the face, and nothing of the inside.
add_library(vexlora_face INTERFACE)
if(VEXLORA_SHARED AND TARGET vexlora_shared)
  target_link_libraries(vexlora_face INTERFACE vexlora_shared)
else()
  target_link_libraries(vexlora_face INTERFACE vexlora_static)
endif()

# Installed like a Debian library: libvexlora.so.0 (COMPONENT library); the header, the
# libvexlora.so link, vexlora.pc and the CMake package (COMPONENT dev).
if(TARGET vexlora_shared)
  include(GNUInstallDirs)
  include(CMakePackageConfigHelpers)
  target_include_directories(vexlora_shared INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS vexlora_shared EXPORT vexlora_targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev)
  install(FILES ${PROJECT_SOURCE_DIR}/include/vexlora/vexlora.h ${PROJECT_SOURCE_DIR}/include/vexlora/vexlora.hpp
                ${PROJECT_BINARY_DIR}/include/vexlora/vexlora_version.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vexlora COMPONENT dev)
  # Relocatable, as the programs are, unless installed for one prefix only (the packages).
  option(VEXLORA_INSTALL_RPATH "Installed programs find libvexlora through a path relative to them" ON)
  if(VEXLORA_INSTALL_RPATH)
    file(RELATIVE_PATH vexlora_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    set(VEXLORA_PC_PREFIX "\${pcfiledir}/${vexlora_pc_to_prefix}")
  else()
    set(VEXLORA_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vexlora.pc.in ${PROJECT_BINARY_DIR}/vexlora.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/vexlora.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
  set(vexlora_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vexlora)
  install(EXPORT vexlora_targets NAMESPACE vexlora:: DESTINATION ${vexlora_cmake_dir} COMPONENT dev)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vexlora-config.cmake.in
                                ${PROJECT_BINARY_DIR}/vexlora-config.cmake INSTALL_DESTINATION ${vexlora_cmake_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/vexlora-config-version.cmake
                                   VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${VEXLORA_VERSION_PATCH}
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/vexlora-config.cmake ${PROJECT_BINARY_DIR}/vexlora-config-version.cmake
          DESTINATION ${vexlora_cmake_dir} COMPONENT dev)

  # Installed programs find the library beside them wherever the prefix is; Debian's packages,
  # whose library is on the system's path, go without (VEXLORA_INSTALL_RPATH=OFF).
  if(VEXLORA_INSTALL_RPATH)
    set(VEXLORA_PROGRAM_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  endif()
endif()
