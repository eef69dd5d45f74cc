# cmake -DIN=FILE -DOUT=FILE.gz -P gzip_file.cmake: FILE compressed as Debian wants its
# manual pages and changelogs (gzip -9n: best compression, no name and no time stamp).
find_program(GZIP gzip REQUIRED)
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
execute_process(COMMAND ${GZIP} -9n -c ${IN} OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "gzip -9n ${IN} failed: ${rc}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
