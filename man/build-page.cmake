# Builds one manual page for installing: cmake -DSOURCE=man/NAME.1
# -DOUTPUT=build/man/NAME.1 -DGZIP=/bin/gzip -P build-page.cmake writes
# OUTPUT, the page with every ".so man1/OTHER.1" line replaced by the text of
# man/OTHER.1, and OUTPUT.gz, the same page compressed by that gzip.
#
# A page that is only a ".so" line lets two programs share one text, but
# man-db looks for its target relative to the root of a manual tree, so
# "man -l" on such a page fails from any other folder. Pages built here stand
# on their own wherever they are installed.
get_filename_component(pagedir "${SOURCE}" DIRECTORY)
file(STRINGS "${SOURCE}" lines)
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\\.so man1/([^ ]+)$")
    file(READ "${pagedir}/${CMAKE_MATCH_1}" included)
    string(APPEND text "${included}")
  else()
    string(APPEND text "${line}\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${text}")
# gzip -9n, as Debian wants installed pages: maximum compression, and no name
# or time stamp in the header, so the same page always gives the same bytes.
execute_process(COMMAND "${GZIP}" -9nc "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GZIP} -9nc ${OUTPUT}: ${status}")
endif()
