# The time stamp of a reproducible build, taken as Debian's own tools take it:
# SOURCE_DATE_EPOCH when it is set, else the time of the last commit, else
# (no git, or a checkout git refuses, another user's clone) the date of the
# last entry of doc/changelog. Sets `out` to it, empty when none is found.
function(quorvane_source_date_epoch source_dir out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY "${source_dir}"
    OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE failed)
  if(failed OR NOT time MATCHES "^[0-9]+$")
    set(time "")
    file(STRINGS "${source_dir}/doc/changelog" trailer REGEX "^ -- .*>  .+" LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
    if(date)
      execute_process(COMMAND date -d "${date}" +%s
        OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  set(${out} "${time}" PARENT_SCOPE)
endfunction()
