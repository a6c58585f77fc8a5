# Run by CPack after it has installed the files into its staging folder and before it archives
# them (CPACK_PRE_BUILD_SCRIPTS):
# - the programs lose the .comment section (compiler version notes) that stripping keeps;
# - the .deb leaves out the files named in CPACK_VABRIX_DEB_OMITS (Debian keeps the licence in
#   the copyright file only);
# - so that two builds of one commit give the same package bytes, every file and folder takes
#   the release date (SOURCE_DATE_EPOCH) as its time, and folders the permissions 755, files
#   755 or 644, whatever the builder's umask was.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
if(NOT IS_DIRECTORY "${stage}" OR NOT CPACK_VABRIX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "package staging: no staging folder ('${stage}') or release date "
                      "('${CPACK_VABRIX_SOURCE_DATE_EPOCH}')")
endif()

if(CPACK_VABRIX_OBJCOPY)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${stage}/*")
  foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
      continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")  # ELF
      execute_process(COMMAND "${CPACK_VABRIX_OBJCOPY}" --remove-section=.comment "${file}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(omit IN LISTS CPACK_VABRIX_DEB_OMITS)
    file(GLOB omitted "${stage}/*/${omit}" "${stage}/${omit}")
    if(NOT omitted)
      message(FATAL_ERROR "package staging: ${omit} is not among the staged files")
    endif()
    file(REMOVE ${omitted})
  endforeach()
endif()

execute_process(
  COMMAND find "${stage}" -type d -exec chmod 0755 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find "${stage}" -type f -perm /0111 -exec chmod 0755 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find "${stage}" -type f ! -perm /0111 -exec chmod 0644 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find "${stage}" -exec touch -h -d "@${CPACK_VABRIX_SOURCE_DATE_EPOCH}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
