# The time stamp of a reproducible build, taken as Debian's own tools take it:
# SOURCE_DATE_EPOCH when it is set, else the date of the release in NEWS
# (cmake/release-history.cmake), with or without git, so that the same
# sources give the same bytes in a clone, an export or an unpacked tarball.
# Sets `out` to it.
function(quorvane_source_date_epoch source_dir version out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
    return()
  endif()
  include("${source_dir}/cmake/release-history.cmake")
  quorvane_release_history("${source_dir}" release)
  set(${out} "${release_${version}_EPOCH}" PARENT_SCOPE)
endfunction()
