# What `cmake --install` puts under the prefix, and the packages CPack makes of it
# (`cpack` in the build folder; scripts/package.sh makes them all):
#   Linux:   the programs (VABRIX_PROGRAMS) in bin/, their manual pages, the desktop entry, the icons, the
#            AppStream metainfo, and under share/doc/vabrix the README, LICENSE, the Debian
#            copyright file and changelog; a .deb (without LICENSE: the copyright file holds
#            it) and a .tar.gz.
#   Windows: vabrix-intro.exe, README.txt and LICENSE.txt (Windows line ends) in one folder; a .zip.
# The .deb's section is sound: its programs are an XM player that draws a picture with the
# music (the intro), an offline renderer of songs and frames, and a live XM player. Debian
# puts such programs in /usr/bin with their manual pages in section 1; a game (section 6) would
# go to /usr/games, which a package of section sound should not have.
set(VABRIX_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages)
set(VABRIX_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)

# The programs the packages install, one line each: NAME:SECTION[:help]. The manual page is made
# from docs/man/NAME.SECTION.in; with `help` its @HELP_TEXT@ is the program's --help output.
# Section 6 (games) installs the program into games/, every other section into bin/.
set(VABRIX_PROGRAMS
  vabrix-intro:1
  vabrix-render:1:help
  vabrix-play:1:help
)

# vabrix_package_files builds everything the packages hold (scripts/package.sh --reproducible
# builds only that).
add_custom_target(vabrix_package_files)

if(WIN32)
  if(TARGET vabrix-intro)
    install(TARGETS vabrix-intro RUNTIME DESTINATION .)
    add_dependencies(vabrix_package_files vabrix-intro)
  endif()
  # Text files a double-click opens: .txt names and Windows line ends.
  configure_file(packaging/windows/README.txt.in ${VABRIX_PACKAGE_FILES}/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${VABRIX_PACKAGE_FILES}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${VABRIX_PACKAGE_FILES}/README.txt ${VABRIX_PACKAGE_FILES}/LICENSE.txt
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
elseif(NOT EMSCRIPTEN)
  include(GNUInstallDirs)
  set(VABRIX_INSTALL_GAMESDIR games CACHE PATH "Where games go under the prefix (Debian: games)")
  set(VABRIX_MAN_PAGES "")
  set(VABRIX_METAINFO_BINARIES "")
  foreach(program IN LISTS VABRIX_PROGRAMS)
    string(REPLACE ":" ";" parts ${program})
    list(GET parts 0 name)
    list(GET parts 1 section)
    if(NOT TARGET ${name})
      continue()
    endif()
    add_dependencies(vabrix_package_files ${name})
    if(section STREQUAL 6)
      install(TARGETS ${name} RUNTIME DESTINATION ${VABRIX_INSTALL_GAMESDIR})
    else()
      install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
    string(APPEND VABRIX_METAINFO_BINARIES "    <binary>${name}</binary>\n")
    set(template ${PROJECT_SOURCE_DIR}/docs/man/${name}.${section}.in)
    set(page ${CMAKE_BINARY_DIR}/man/${name}.${section}.gz)
    set(help_program "")
    set(help_depends "")
    if("help" IN_LIST parts)
      set(help_program -DPROGRAM=$<TARGET_FILE:${name}>)
      set(help_depends ${name})
    endif()
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${template} -DOUTPUT=${page}
              -DVERSION=${PROJECT_VERSION} -DDATE=${VABRIX_RELEASE_DATE} ${help_program}
              -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      DEPENDS ${template} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
              ${help_depends}
      COMMENT "Making the manual page ${name}(${section})"
      VERBATIM)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    list(APPEND VABRIX_MAN_PAGES ${page})
  endforeach()

  # The Debian changelog, compressed: one entry for this version, dated by the release date.
  configure_file(packaging/debian/changelog.in ${VABRIX_PACKAGE_FILES}/changelog @ONLY)
  set(changelog ${VABRIX_PACKAGE_FILES}/changelog.gz)
  add_custom_command(
    OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${VABRIX_PACKAGE_FILES}/changelog -DOUTPUT=${changelog}
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${VABRIX_PACKAGE_FILES}/changelog ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(vabrix_man_pages ALL DEPENDS ${VABRIX_MAN_PAGES} ${changelog})
  add_dependencies(vabrix_package_files vabrix_man_pages)

  # The Debian copyright file: the licence in the machine-readable format (MIT is "Expat" there).
  file(STRINGS LICENSE license_lines)
  set(VABRIX_LICENSE_TEXT "")
  set(past_copyright FALSE)
  foreach(line IN LISTS license_lines)
    if(NOT past_copyright)
      if(line MATCHES "^Copyright ")
        set(past_copyright TRUE)
      endif()
      continue()
    endif()
    if(line STREQUAL "")
      if(NOT VABRIX_LICENSE_TEXT STREQUAL "")
        string(APPEND VABRIX_LICENSE_TEXT " .\n")
      endif()
    else()
      string(APPEND VABRIX_LICENSE_TEXT " ${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" VABRIX_LICENSE_TEXT "${VABRIX_LICENSE_TEXT}")
  configure_file(packaging/debian/copyright.in ${VABRIX_PACKAGE_FILES}/copyright @ONLY)

  # The menu entry, its icons (the icon art at each size asset-gen draws) and the AppStream
  # metainfo, whose screenshots are the README's, with the README's captions.
  configure_file(packaging/linux/desktop-entry.desktop.in
                 ${VABRIX_PACKAGE_FILES}/${VABRIX_APP_ID}.desktop @ONLY)
  set(VABRIX_METAINFO_SCREENSHOTS "")
  file(STRINGS README.md screenshot_lines REGEX "^!\\[[^]]+\\]\\(docs/screenshot-[a-z0-9-]+\\.png\\)$")
  set(screenshot_type " type=\"default\"")
  foreach(line IN LISTS screenshot_lines)
    string(REGEX REPLACE "^!\\[([^]]+)\\]\\((docs/[^)]+)\\)$" "\\1;\\2" shot "${line}")
    list(GET shot 0 caption)
    list(GET shot 1 image)
    string(REPLACE "&" "&amp;" caption "${caption}")
    string(REPLACE "<" "&lt;" caption "${caption}")
    string(APPEND VABRIX_METAINFO_SCREENSHOTS
           "    <screenshot${screenshot_type}>\n"
           "      <caption>${caption}</caption>\n"
           "      <image>${VABRIX_HOMEPAGE}/raw/v${PROJECT_VERSION}/${image}</image>\n"
           "    </screenshot>\n")
    set(screenshot_type "")
  endforeach()
  configure_file(packaging/linux/metainfo.xml.in
                 ${VABRIX_PACKAGE_FILES}/${VABRIX_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${VABRIX_PACKAGE_FILES}/${VABRIX_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${VABRIX_PACKAGE_FILES}/${VABRIX_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
  file(GLOB icons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/icon*.png)
  foreach(icon IN LISTS icons)
    get_filename_component(icon_name ${icon} NAME)
    string(REGEX REPLACE "^icon([0-9]+)\\.png$" "\\1" size ${icon_name})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VABRIX_APP_ID}.png)
  endforeach()

  install(FILES README.md LICENSE ${changelog} ${VABRIX_PACKAGE_FILES}/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME vabrix)
set(CPACK_PACKAGE_VENDOR "${VABRIX_COPYRIGHT_HOLDER_NAME}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audiovisual intro with its own XM player and mixer")
# Debian's extended description: lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "vabrix-intro takes the screen and composes an animated 320x240 picture in"
  "software from eight layers while it plays its embedded XM song through its own"
  "replay engine and integer mixer."
  "vabrix-render runs the same code offline and writes the song, frames or a video"
  "to files; vabrix-play plays any XM song live, with a view in the terminal.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${VABRIX_PACKAGE_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VABRIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VABRIX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
# Before CPack archives the staged files (cmake/package_staging.cmake): the same bytes from every
# build of one commit (the release date as every file's time, fixed permissions), no compiler
# notes left in the stripped programs, and in the .deb no LICENSE beside the copyright file.
set(CPACK_VABRIX_SOURCE_DATE_EPOCH ${VABRIX_SOURCE_DATE_EPOCH})
set(CPACK_VABRIX_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_VABRIX_DEB_OMITS "${CMAKE_INSTALL_DOCDIR}/LICENSE")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_staging.cmake)
# After CPack (cmake/package_finish.cmake): each package rewritten with its members sorted, owned
# by root and dated by the release date, for the same bytes from every build.
find_package(Python3 COMPONENTS Interpreter QUIET)
set(CPACK_VABRIX_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_VABRIX_NORMALIZER ${PROJECT_SOURCE_DIR}/packaging/normalize_package.py)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_finish.cmake)
include(CPack)
