# What `cmake --install` puts under the prefix, and the packages CPack makes of it
# (`cpack` in the build folder; scripts/package.sh makes them all):
#   Linux:   bin/vabrix-intro, bin/vabrix-render, their manual pages (man6, man1), README.md,
#            LICENSE and copyright under share/doc/vabrix; a .deb and a .tar.gz.
#   Windows: vabrix-intro.exe, README.md and LICENSE in one folder; a .zip.
set(VABRIX_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
  if(TARGET vabrix-intro)
    install(TARGETS vabrix-intro RUNTIME DESTINATION .)
  endif()
  install(FILES README.md LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  include(GNUInstallDirs)
  # Manual pages from docs/man/*.in, compressed; vabrix-render's usage is its --help text.
  set(VABRIX_MAN_PAGES "")
  foreach(program vabrix-intro:6 vabrix-render:1)
    string(REPLACE ":" ";" parts ${program})
    list(GET parts 0 name)
    list(GET parts 1 section)
    if(NOT TARGET ${name})
      continue()
    endif()
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(template ${PROJECT_SOURCE_DIR}/docs/man/${name}.${section}.in)
    set(page ${CMAKE_BINARY_DIR}/man/${name}.${section}.gz)
    set(help_program "")
    set(help_depends "")
    if(name STREQUAL vabrix-render)
      set(help_program -DPROGRAM=$<TARGET_FILE:${name}>)
      set(help_depends ${name})
    endif()
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${template} -DOUTPUT=${page}
              -DVERSION=${PROJECT_VERSION} ${help_program}
              -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      DEPENDS ${template} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
              ${help_depends}
      COMMENT "Making the manual page ${name}(${section})"
      VERBATIM)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    list(APPEND VABRIX_MAN_PAGES ${page})
  endforeach()
  if(VABRIX_MAN_PAGES)
    add_custom_target(vabrix_man_pages ALL DEPENDS ${VABRIX_MAN_PAGES})
  endif()
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian keeps the licence as the package's copyright file.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_STRIP_FILES ON)
endif()

set(VABRIX_PACKAGE_MAINTAINER "The Vabrix team" CACHE STRING
    "The Maintainer field of the .deb (name <address>)")
set(CPACK_PACKAGE_NAME vabrix)
set(CPACK_PACKAGE_VENDOR "The Vabrix team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Audiovisual intro with its own XM player and integer software mixer")
set(CPACK_PACKAGE_DESCRIPTION
    "vabrix-intro takes the screen and composes an animated 320x240 picture in software from eight layers while it plays its embedded XM song through its own replay engine and mixer. vabrix-render runs the same code offline and writes the song, frames or a video to files.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${VABRIX_PACKAGE_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VABRIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
include(CPack)
