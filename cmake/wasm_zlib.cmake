# zlib for the WebAssembly build, compiled from Debian's own source package (scripts/setup.sh
# --wasm unpacks it into build-deps/zlib): the inflate that the native builds link, and no
# download of emscripten's own port. Only what inflating needs.
set(VEXLORA_ZLIB_SOURCE "${PROJECT_SOURCE_DIR}/build-deps/zlib" CACHE PATH "zlib's source folder")
if(NOT EXISTS "${VEXLORA_ZLIB_SOURCE}/inflate.c")
  message(FATAL_ERROR "zlib's source is not in ${VEXLORA_ZLIB_SOURCE}: run scripts/setup.sh --wasm")
endif()
add_library(vexlora_zlib STATIC
  ${VEXLORA_ZLIB_SOURCE}/adler32.c
  ${VEXLORA_ZLIB_SOURCE}/crc32.c
  ${VEXLORA_ZLIB_SOURCE}/inffast.c
  ${VEXLORA_ZLIB_SOURCE}/inflate.c
  ${VEXLORA_ZLIB_SOURCE}/inftrees.c
  ${VEXLORA_ZLIB_SOURCE}/zutil.c
)
target_include_directories(vexlora_zlib SYSTEM PUBLIC ${VEXLORA_ZLIB_SOURCE})
add_library(ZLIB::ZLIB ALIAS vexlora_zlib)
