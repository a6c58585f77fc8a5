# What a release is made of besides the code: its date, copyright line, maintainer and home
# page, and the compiler and linker settings that make two builds of one commit give the same
# bytes wherever and whenever they run.

# The release date: SOURCE_DATE_EPOCH from the environment (what reproducible-build tools pass),
# otherwise the time of the commit being built, otherwise the time CMakeLists.txt was last
# changed (a source tree without its history). It dates the changelog and the AppStream release,
# and every file in the packages carries it as its time. CMake's string(TIMESTAMP) reads it too.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(VABRIX_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(VABRIX_SOURCE_DATE_EPOCH "")
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE VABRIX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  if(NOT VABRIX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP "${PROJECT_SOURCE_DIR}/CMakeLists.txt" VABRIX_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${VABRIX_SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP VABRIX_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VABRIX_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

# The copyright line is the licence's (LICENSE: "Copyright (c) YEAR The Vabrix team").
# VABRIX_COPYRIGHT is that line, VABRIX_COPYRIGHT_YEARS_AND_HOLDER "YEAR The Vabrix team",
# VABRIX_COPYRIGHT_HOLDER_NAME "The Vabrix team".
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" VABRIX_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\([cC]\\) " "" VABRIX_COPYRIGHT_YEARS_AND_HOLDER
       "${VABRIX_COPYRIGHT}")
string(REGEX REPLACE "^[0-9, -]+ " "" VABRIX_COPYRIGHT_HOLDER_NAME
       "${VABRIX_COPYRIGHT_YEARS_AND_HOLDER}")

set(VABRIX_MAINTAINER "The Vabrix team <vabrix@users.noreply.github.com>" CACHE STRING
    "Who answers for the packages: the .deb's Maintainer field and the changelog (name <address>)")
set(VABRIX_HOMEPAGE "https://github.com/vabrix/vabrix" CACHE STRING
    "The project's home page, named in the .deb and the AppStream metainfo")
# The application's identifier: the desktop entry, the AppStream metainfo and the icon's name.
set(VABRIX_APP_ID io.github.vabrix.vabrix)

# The version as the four numbers of a Windows version resource (1.8 -> 1,8,0,0).
set(VABRIX_VERSION_NUMBERS "")
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND VABRIX_VERSION_NUMBERS 0)
  else()
    list(APPEND VABRIX_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
string(REPLACE ";" "," VABRIX_VERSION_NUMBERS "${VABRIX_VERSION_NUMBERS}")

# No build folder in the binaries: file names in debug information, __FILE__ and assertions are
# written relative to the source tree (the build folder's own files under build/), so that the
# build ID of a program does not depend on where its tree lies.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT EMSCRIPTEN)
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/")
endif()
# Windows programs carry their link time in the file header unless told not to.
if(MINGW)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
