# Builds one manual page for installing: cmake -DSOURCE=man/NAME.1
# -DOUTPUT=build/man/NAME.1 -P build-page.cmake writes OUTPUT, the page with
# every ".so man1/OTHER.1" line replaced by the text of man/OTHER.1, and
# OUTPUT.gz, the same page compressed.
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
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}.gz" PATHS "${OUTPUT}" FORMAT raw COMPRESSION GZip
     MTIME 0)
