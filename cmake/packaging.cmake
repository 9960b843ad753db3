# Install rules and the Debian packages.
#   cmake --install build --prefix DIR   of what was built: DIR/bin/vexlora and vexlora-frames, the
#                                        manual pages, the README, and the
#                                        desktop's parts: the thumbnailer, its .thumbnailer entry,
#                                        the MIME types (and the gdk-pixbuf loader, COMPONENT desktop)
#   scripts/package.sh                   the vexlora, vexlora-desktop, libvexlora0 and libvexlora-dev
#                                        .debs, from cpack -G DEB
# The Windows build ships as the zip that scripts/windows.sh writes instead.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)

if(VEXLORA_PROGRAM_RPATH AND VEXLORA_SHARED)
  set_target_properties(vexlora vexlora-frames vexlora-thumbnailer PROPERTIES INSTALL_RPATH "${VEXLORA_PROGRAM_RPATH}")
  if(TARGET pixbufloader-iff)
    file(RELATIVE_PATH vexlora_module_to_lib /prefix/${VEXLORA_PIXBUF_MODULE_DIR} /prefix/${CMAKE_INSTALL_LIBDIR})
    set_target_properties(pixbufloader-iff PROPERTIES INSTALL_RPATH "$ORIGIN/${vexlora_module_to_lib}")
  endif()
endif()

# Only what was built is installed, each program with its own files: a tree in which one program
# was built installs that one whole, and an install never stops at a missing file nor leaves an
# empty folder behind (install(TARGETS ... OPTIONAL) makes the folder of a file it skips).

# Each target's file, as install(TARGETS) puts it (permissions, stripping), where it was built.
function(vexlora_install_built)
  cmake_parse_arguments(arg "" "DESTINATION;COMPONENT" "TARGETS" ${ARGN})
  set(destination "\${CMAKE_INSTALL_PREFIX}/${arg_DESTINATION}")
  set(code "")
  foreach(target IN LISTS arg_TARGETS)
    get_target_property(kind ${target} TYPE)
    string(REPLACE "_LIBRARY" "" kind ${kind})
    # The build tree's path to libvexlora becomes the installed one's, or none for the packages.
    get_target_property(rpath ${target} INSTALL_RPATH)
    set(installed "\$ENV{DESTDIR}${destination}/$<TARGET_FILE_NAME:${target}>")
    if(rpath)
      set(fix_rpath "file(RPATH_SET FILE \"${installed}\" NEW_RPATH \"${rpath}\")")
    else()
      set(fix_rpath "file(RPATH_REMOVE FILE \"${installed}\")")
    endif()
    string(APPEND code "if(EXISTS \"$<TARGET_FILE:${target}>\")
  file(INSTALL DESTINATION \"${destination}\" TYPE ${kind} FILES \"$<TARGET_FILE:${target}>\")
  ${fix_rpath}
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}${destination}/$<TARGET_FILE_NAME:${target}>\")
  endif()
endif()
")
    # CMake leaves room in a target's build RPATH for its installed one only when the target has
    # an install rule of its own: this one is never installed.
    install(TARGETS ${target} DESTINATION ${arg_DESTINATION} COMPONENT rpath_room EXCLUDE_FROM_ALL)
  endforeach()
  install(CODE "${code}" COMPONENT ${arg_COMPONENT})
endfunction()

# FILES, where the file of any of TARGETS was built.
function(vexlora_install_beside)
  cmake_parse_arguments(arg "" "DESTINATION;COMPONENT" "TARGETS;FILES" ${ARGN})
  set(built "")
  foreach(target IN LISTS arg_TARGETS)
    string(APPEND built " OR EXISTS \"$<TARGET_FILE:${target}>\"")
  endforeach()
  string(REGEX REPLACE "^ OR " "" built "${built}")
  set(files "")
  foreach(file IN LISTS arg_FILES)
    string(APPEND files " \"${file}\"")
  endforeach()
  install(CODE "if(${built})
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${arg_DESTINATION}\" TYPE FILE FILES${files})
endif()" COMPONENT ${arg_COMPONENT})
endfunction()

vexlora_install_built(TARGETS vexlora vexlora-frames DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
vexlora_install_beside(TARGETS vexlora vexlora-frames DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program
                       FILES ${PROJECT_SOURCE_DIR}/README.md)
vexlora_install_beside(TARGETS vexlora DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual
                       FILES ${PROJECT_SOURCE_DIR}/man/vexlora.1)
vexlora_install_beside(TARGETS vexlora-frames DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual
                       FILES ${PROJECT_SOURCE_DIR}/man/vexlora-frames.1)
vexlora_install_built(TARGETS vexlora-thumbnailer DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
vexlora_install_beside(TARGETS vexlora-thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers COMPONENT desktop
                       FILES ${PROJECT_SOURCE_DIR}/desktop/vexlora.thumbnailer)
set(vexlora_desktop_targets vexlora-thumbnailer)
if(TARGET pixbufloader-iff)
  list(APPEND vexlora_desktop_targets pixbufloader-iff)
  vexlora_install_built(TARGETS pixbufloader-iff DESTINATION ${VEXLORA_PIXBUF_MODULE_DIR} COMPONENT desktop)
endif()
vexlora_install_beside(TARGETS ${vexlora_desktop_targets} DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
                       COMPONENT desktop FILES ${PROJECT_SOURCE_DIR}/desktop/vexlora.xml)
vexlora_install_beside(TARGETS vexlora-thumbnailer DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop_manual
                       FILES ${PROJECT_SOURCE_DIR}/man/vexlora-thumbnailer.1)

# The package's own files: Debian wants the manual page and the changelog compressed with
# gzip -9n (no name or time stamp, so the bytes depend on the content only) and a copyright file.
# A plain install leaves them out.
set(vexlora_debian_build ${PROJECT_BINARY_DIR}/debian)
function(vexlora_gzip source output)
  add_custom_command(OUTPUT ${vexlora_debian_build}/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vexlora_debian_build}
    COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/${source} ${vexlora_debian_build}/${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
endfunction()
vexlora_gzip(man/vexlora.1 vexlora.1.gz)
vexlora_gzip(man/vexlora-frames.1 vexlora-frames.1.gz)
vexlora_gzip(packaging/debian/changelog changelog.gz)
add_custom_target(vexlora_debian_files ALL
  DEPENDS ${vexlora_debian_build}/vexlora.1.gz ${vexlora_debian_build}/vexlora-frames.1.gz
          ${vexlora_debian_build}/changelog.gz)
install(FILES ${vexlora_debian_build}/vexlora.1.gz ${vexlora_debian_build}/vexlora-frames.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${vexlora_debian_build}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
# vexlora-desktop's: every package has its own copyright and changelog in its doc folder.
vexlora_gzip(man/vexlora-thumbnailer.1 vexlora-thumbnailer.1.gz)
add_custom_target(vexlora_desktop_debian_files ALL DEPENDS ${vexlora_debian_build}/vexlora-thumbnailer.1.gz)
install(FILES ${vexlora_debian_build}/vexlora-thumbnailer.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop_debian EXCLUDE_FROM_ALL)
install(FILES ${vexlora_debian_build}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexlora-desktop COMPONENT desktop_debian EXCLUDE_FROM_ALL)

# libvexlora0's and libvexlora-dev's documents, and libvexlora0's package build tree for
# scripts/package.sh: the library as the package holds it, beside the control files DEBIAN/symbols
# (checked against packaging/debian/libvexlora0.symbols by scripts/debian_symbols.sh), shlibs and
# triggers. From that tree dpkg-shlibdeps learns that the programs need libvexlora0, as it would
# from the debian/libvexlora0 folder of a Debian source package.
if(TARGET vexlora_shared)
  install(FILES ${vexlora_debian_build}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libvexlora0 COMPONENT library_debian EXCLUDE_FROM_ALL)
  install(FILES ${vexlora_debian_build}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libvexlora-dev COMPONENT dev_debian EXCLUDE_FROM_ALL)
  set(vexlora_library_tree ${vexlora_debian_build}/libvexlora0)
  file(WRITE ${vexlora_debian_build}/libvexlora0.shlibs
       "libvexlora ${VEXLORA_SOVERSION} libvexlora${VEXLORA_SOVERSION} (>= ${PROJECT_VERSION})\n")
  set(vexlora_library_tree_libdir ${vexlora_library_tree}/usr/${CMAKE_INSTALL_LIBDIR})
  # Installed as CPack installs it, into CPACK_PACKAGING_INSTALL_PREFIX.
  add_custom_target(vexlora_debian_library_tree
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${vexlora_library_tree}
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${vexlora_library_tree}
            ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix /usr --component library --strip
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/debian_symbols.sh ${PROJECT_SOURCE_DIR}/packaging/debian/libvexlora0.symbols
            ${PROJECT_VERSION} ${vexlora_library_tree_libdir}/libvexlora.so.${VEXLORA_SOVERSION}
            ${vexlora_library_tree}/DEBIAN/symbols
    COMMAND ${CMAKE_COMMAND} -E copy ${vexlora_debian_build}/libvexlora0.shlibs ${vexlora_library_tree}/DEBIAN/shlibs
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/debian/libvexlora0.triggers
            ${vexlora_library_tree}/DEBIAN/triggers
    DEPENDS vexlora_shared
    VERBATIM)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexlora)
set(CPACK_PACKAGE_VENDOR "The VEXLORA authors")
set(CPACK_PACKAGE_CONTACT "The VEXLORA authors <authors@vexlora.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://vexlora.example)
# Lines are shown as written: Debian's tools do not wrap them. CPack strips the leading space of
# the last line, so that one must not be indented.
string(STRIP [[
convert Amiga IFF pictures (ILBM and its family) to PNG
vexlora converts the pictures of a folder, or the files named on its
command line, from the Interchange File Format of the Amiga to 8-bit RGB
PNG, on every CPU of the machine. It reads:
 - ILBM: indexed colour, EHB, HAM6 and HAM8, true colour; uncompressed,
   ByteRun1 and Atari ST VDAT bodies; mask planes are dropped;
 - PBM (DPaint's PC chunky pictures), ACBM, the first frame of an ANIM;
 - the pictures inside LIST and CAT, with the defaults of PROP applied;
 - RGBN and RGB8 (Impulse), DEEP and TVPP (TVPaint), RGFX (SView5),
   CD-i IMAG pictures and Maya IFF (FOR4 CIMG);
 - per-line palettes: PCHG, SHAM, CTBL, BEAM and the Atari ST's RAST.
vexlora-frames writes every frame of an ANIM, or a picture's colour
cycling, as PNGs with a script for ffmpeg.
The manual page vexlora(1) tells the details.
]] CPACK_DEBIAN_CLI_DESCRIPTION)
string(STRIP [[
thumbnails, MIME types and a gdk-pixbuf loader for Amiga IFF pictures
The desktop's side of vexlora, for file managers such as GNOME Files and
image viewers such as Eye of GNOME:
 - vexlora-thumbnailer, a freedesktop.org thumbnailer that shows every IFF
   picture vexlora reads at its pixel aspect, averaged down to the size
   asked for;
 - a gdk-pixbuf loader module, so that every GTK program opens them;
 - MIME types for the IFF pictures that shared-mime-info does not name:
   ACBM, RGB8, RGBN, DEEP, TVPP, RGFX, CD-i IMAG, Maya IFF, and the magic
   of ANIM animations.
The manual page vexlora-thumbnailer(1) tells the details.
]] CPACK_DEBIAN_DESKTOP_DESCRIPTION)
string(STRIP [[
library reading Amiga IFF pictures (ILBM and its family)
libvexlora reads IFF pictures from bytes in memory into 8-bit RGB or RGBA
pixels, for programs that show, convert or index them: ILBM in every mode
of the Amiga (EHB, HAM6, HAM8, per-line palettes), PBM, ACBM, RGBN and
RGB8, DEEP and TVPP, RGFX, CD-i IMAG and Maya IFF, the pictures inside
LIST and CAT, the frames of ANIM animations and colour cycling. It checks
every size a file gives against limits set by the caller before it
allocates, reads no file and keeps no global state.
This package holds the shared library, which the programs of vexlora and
vexlora-desktop use.
]] CPACK_DEBIAN_LIB_DESCRIPTION)
string(STRIP [[
library reading Amiga IFF pictures - development files
libvexlora reads IFF pictures (ILBM and its family, ANIM animations and
colour cycling) from bytes in memory into 8-bit RGB or RGBA pixels.
This package holds what a program needs to build against it: the C
header vexlora/vexlora.h and its small C++ wrapper vexlora/vexlora.hpp,
the libvexlora.so link, the pkg-config file vexlora.pc, and the CMake
package, whose find_package(vexlora) gives the target vexlora::vexlora.
]] CPACK_DEBIAN_DEV_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Two packages of one build. The command line's stays free of GTK: everything installed with
# COMPONENT desktop (the thumbnailer, the MIME types, the gdk-pixbuf loader) goes to
# vexlora-desktop, which needs nothing of vexlora. The uncompressed manual pages stay out.
# Debian's shared-mime-info and libgdk-pixbuf-2.0-0 watch /usr/share/mime/packages and the
# loader folders with file triggers, so installing the files is enough: no maintainer scripts.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL program debian desktop desktop_debian)
set(CPACK_COMPONENT_PROGRAM_GROUP cli)
set(CPACK_COMPONENT_DEBIAN_GROUP cli)
set(CPACK_COMPONENT_DESKTOP_GROUP desktop)
set(CPACK_COMPONENT_DESKTOP_DEBIAN_GROUP desktop)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME vexlora)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME vexlora-desktop)
# The library as Debian splits one: libvexlora0, the shared library that the programs of both
# packages above depend on, and libvexlora-dev, what building against it needs. CPack 3.25 writes
# no Multi-Arch field, and gives a library ldconfig calls in postinst and postrm, which Debian has
# replaced by the ldconfig trigger: scripts/package.sh mends both.
if(TARGET vexlora_shared)
  list(APPEND CPACK_COMPONENTS_ALL library library_debian dev dev_debian)
  set(CPACK_COMPONENT_LIBRARY_GROUP lib)
  set(CPACK_COMPONENT_LIBRARY_DEBIAN_GROUP lib)
  set(CPACK_COMPONENT_DEV_GROUP dev)
  set(CPACK_COMPONENT_DEV_DEBIAN_GROUP dev)
  set(CPACK_DEBIAN_LIB_PACKAGE_NAME libvexlora${VEXLORA_SOVERSION})
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvexlora-dev)
  set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${vexlora_library_tree}/DEBIAN/symbols ${vexlora_library_tree}/DEBIAN/shlibs
      ${vexlora_library_tree}/DEBIAN/triggers)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libvexlora${VEXLORA_SOVERSION} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${vexlora_library_tree_libdir})
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
