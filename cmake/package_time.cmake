# Read by cpack before it builds the package. Every time in the package
# (the files' times, the times of its members, the compressors' headers) is
# the time of the last commit, so that one commit gives the same package
# bytes wherever and whenever it is built. A time already given in
# SOURCE_DATE_EPOCH is kept; outside a git checkout the changelog's time
# stands in.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_KORVANEX_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE korvanex_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE korvanex_git ERROR_QUIET)
  if(NOT korvanex_git EQUAL 0 OR NOT korvanex_epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${CPACK_KORVANEX_SOURCE_DIR}/packaging/changelog" korvanex_epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${korvanex_epoch}")
endif()
