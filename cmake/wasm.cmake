# The library in WebAssembly (the `wasm` preset, emscripten): vexlora.wasm exports the face's
# functions as they are, with malloc and free, and imports nothing but what
# web/vexlora.js gives it. Built as a standalone reactor, so that no loader of
# emscripten's stands between the module and the browser or Node.js.
#   build-wasm/npm/    the npm package (web/package.json, the module, its types, the wasm)
#   build-wasm/site/   the viewer page, ready for any static file server

# Every function the header declares, found where VEXLORA_API names it.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/vexlora/vexlora.h vexlora_declarations REGEX "^VEXLORA_API ")
set(vexlora_exports _malloc _free)
foreach(declaration IN LISTS vexlora_declarations)
  string(REGEX MATCH "(vexlora_[a-z0-9_]+)\\(" name "${declaration}")
  list(APPEND vexlora_exports _${CMAKE_MATCH_1})
endforeach()
list(JOIN vexlora_exports "," vexlora_export_list)

# The static face's objects are the executable, so that every function of the face is in it.
add_executable(vexlora_wasm $<TARGET_OBJECTS:vexlora_static>)
target_link_libraries(vexlora_wasm PRIVATE vexlora_static)
set_target_properties(vexlora_wasm PROPERTIES OUTPUT_NAME vexlora SUFFIX .wasm LINKER_LANGUAGE CXX)
# 4 GiB is all that 32-bit addresses reach; web/vexlora.js keeps the face's limits well below it.
target_link_options(vexlora_wasm PRIVATE
  --no-entry
  -sSTANDALONE_WASM=1
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=4GB
  -sEXPORTED_FUNCTIONS=${vexlora_export_list}
)

# The package and the page: the sources of web/ beside the wasm.
set(vexlora_web ${PROJECT_SOURCE_DIR}/web)
set(vexlora_package_files
  ${vexlora_web}/package.json ${vexlora_web}/vexlora.js ${vexlora_web}/vexlora.d.ts ${vexlora_web}/README.md
  ${PROJECT_SOURCE_DIR}/LICENSE)
file(GLOB vexlora_site_files CONFIGURE_DEPENDS ${vexlora_web}/viewer/*)
set(vexlora_npm_dir ${PROJECT_BINARY_DIR}/npm)
set(vexlora_site_dir ${PROJECT_BINARY_DIR}/site)
add_custom_command(
  OUTPUT ${vexlora_npm_dir}/vexlora.wasm ${vexlora_site_dir}/vexlora.wasm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${vexlora_npm_dir} ${vexlora_site_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${vexlora_package_files} ${vexlora_npm_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vexlora_wasm> ${vexlora_npm_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${vexlora_site_files} ${vexlora_site_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${vexlora_web}/vexlora.js $<TARGET_FILE:vexlora_wasm> ${vexlora_site_dir}
  DEPENDS vexlora_wasm ${vexlora_package_files} ${vexlora_site_files}
  COMMENT "The npm package in ${vexlora_npm_dir}, the viewer page in ${vexlora_site_dir}"
  VERBATIM)
add_custom_target(vexlora_web ALL DEPENDS ${vexlora_npm_dir}/vexlora.wasm ${vexlora_site_dir}/vexlora.wasm)
