# Compresses one file the way Debian wants it: gzip at its best, without name or time.
#   cmake -DINPUT=FILE -DOUTPUT=FILE.gz -P gzip_file.cmake
execute_process(COMMAND gzip -9nc "${INPUT}" OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "gzip ${INPUT} failed (${result})")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
