# Explorer's thumbnails of IFF pictures: vexlora-thumbnailer.dll, an in-process COM server over the
# static face and the thumbnailer's scaling, registered per user. Its class and the extensions it
# serves are spelled here once, for the DLL's registration and the installer's registry table.
set(VEXLORA_HANDLER_CLSID "{6D3F5D6D-A5F3-4DFE-8082-572ABA7100B6}")
# Every extension the README and the real files use for a kind vexlora reads; not .pbm, which is
# netpbm's, nor .pal, a palette without a picture.
set(VEXLORA_HANDLER_EXTENSIONS .iff .ilbm .lbm .bbm .ham .acbm .anim .deep .tvpp .rgb8 .rgbn .rgfx .tdi .brush .abrsh)
# What Explorer asks for a thumbnail handler, under <extension>\ShellEx.
set(VEXLORA_THUMBNAIL_PROVIDER_KEY "{e357fccd-a995-4576-b01f-234630154e96}")

set(vexlora_handler_extension_list "")
foreach(extension ${VEXLORA_HANDLER_EXTENSIONS})
  string(APPEND vexlora_handler_extension_list "L\"${extension}\", ")
endforeach()
set(vexlora_handler_generated ${PROJECT_BINARY_DIR}/windows_thumbnail)
configure_file(${PROJECT_SOURCE_DIR}/src/windows_thumbnail/handler_ids.h.in
               ${vexlora_handler_generated}/windows_thumbnail/handler_ids.h @ONLY)

add_library(vexlora_thumbnail_handler SHARED
  src/windows_thumbnail/handler.c
  src/windows_thumbnail/registration.c
  src/windows_thumbnail/stream_thumbnail.cpp
  src/windows_thumbnail/exports.def
)
set_target_properties(vexlora_thumbnail_handler PROPERTIES OUTPUT_NAME vexlora-thumbnailer PREFIX ""
                      C_STANDARD 11 C_STANDARD_REQUIRED ON)
target_include_directories(vexlora_thumbnail_handler PRIVATE ${vexlora_handler_generated})
target_compile_options(vexlora_thumbnail_handler PRIVATE ${vexlora_warnings})
# libgcc, libstdc++ and winpthread inside: Explorer loads it beside nothing but Windows' own DLLs.
target_link_options(vexlora_thumbnail_handler PRIVATE -static)
target_link_libraries(vexlora_thumbnail_handler PRIVATE vexlora_thumbnail ole32 uuid shell32 advapi32 gdi32)

# The installer's source: every file of the zip but the registration scripts, and the handler's
# registry entries, per user.
set(vexlora_msi_registry "")
foreach(extension ${VEXLORA_HANDLER_EXTENSIONS})
  string(APPEND vexlora_msi_registry
    "          <RegistryValue Root=\"HKCU\" Key=\"Software\\Classes\\${extension}\\ShellEx\\${VEXLORA_THUMBNAIL_PROVIDER_KEY}\" Type=\"string\" Value=\"${VEXLORA_HANDLER_CLSID}\"/>\n")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/vexlora.wxs.in ${PROJECT_BINARY_DIR}/vexlora.wxs @ONLY)

# What Explorer does with the handler, for scripts/test_windows.sh: built only when asked for.
add_executable(thumbnail_host EXCLUDE_FROM_ALL tests/windows/thumbnail_host.c)
set_target_properties(thumbnail_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON)
target_compile_options(thumbnail_host PRIVATE ${vexlora_warnings})
target_link_options(thumbnail_host PRIVATE -municode)
target_link_libraries(thumbnail_host PRIVATE ole32 uuid shlwapi gdi32 advapi32)

# The thumbnailer's work timed inside one process, as on Linux, for bench/windows_thumbnail.sh.
add_executable(bench_thumbnail_calls EXCLUDE_FROM_ALL bench/thumbnail_calls.cpp)
target_compile_options(bench_thumbnail_calls PRIVATE ${vexlora_warnings})
target_link_libraries(bench_thumbnail_calls PRIVATE vexlora_thumbnail)

# The allocator's kept blocks under wine, for scripts/test_windows.sh.
add_executable(picture_blocks EXCLUDE_FROM_ALL tests/windows/picture_blocks.cpp)
target_compile_options(picture_blocks PRIVATE ${vexlora_warnings})
target_link_libraries(picture_blocks PRIVATE vexlora_memory)
