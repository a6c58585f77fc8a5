# Makes one compressed manual page from a template under docs/man/.
#   cmake -DTEMPLATE=docs/man/NAME.S.in -DOUTPUT=DIR/NAME.S.gz [-DPROGRAM=path] -P man_page.cmake
# With PROGRAM, the template's @HELP_TEXT@ becomes the program's --help text, set as a literal
# block, so that the page's usage is always the program's own.
if(PROGRAM)
  execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help failed (${result}); the manual page needs its text")
  endif()
  # roff: backslashes and minus signs escaped, a leading dot or quote kept as text.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(REGEX REPLACE "\n$" "" HELP_TEXT "${help}")
endif()
get_filename_component(name "${OUTPUT}" NAME_WLE)
get_filename_component(dir "${OUTPUT}" DIRECTORY)
configure_file("${TEMPLATE}" "${dir}/${name}" @ONLY)
execute_process(COMMAND gzip -9nf "${dir}/${name}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${dir}/${name} failed (${result})")
endif()
