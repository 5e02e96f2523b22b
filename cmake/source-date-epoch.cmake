# The time stamp of a reproducible build, taken as Debian's own tools take it:
# SOURCE_DATE_EPOCH when it is set, else the date of the last entry of
# debian/changelog, with or without git, so that the same sources give the same
# bytes in a clone, an export or an unpacked tarball. Sets `out` to it, empty
# when none is found.
function(quorvane_source_date_epoch source_dir out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  set(time "")
  file(STRINGS "${source_dir}/debian/changelog" trailer REGEX "^ -- .*>  .+" LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
  if(date)
    execute_process(COMMAND date -d "${date}" +%s
      OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(${out} "${time}" PARENT_SCOPE)
endfunction()
