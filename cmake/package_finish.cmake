# Run by CPack after it has made the packages (CPACK_POST_BUILD_SCRIPTS): rewrites each one with
# packaging/normalize_package.py (members sorted, owned by root, dated by the release date,
# compressed without names or times), so that two builds of one commit give the same bytes.
if(NOT CPACK_VABRIX_PYTHON)
  message(FATAL_ERROR "package finish: python3 was not found when the build was configured; "
                      "the packages cannot be made reproducible")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND "${CPACK_VABRIX_PYTHON}" "${CPACK_VABRIX_NORMALIZER}"
            --epoch "${CPACK_VABRIX_SOURCE_DATE_EPOCH}" "${package}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
