# The release history, NEWS: a "VERSION (YYYY-MM-DD)" line starts each
# release, newest first, and its items follow, indented. Read here and
# nowhere else, without any program of the system's.
#
#   quorvane_release_history(SOURCE_DIR PREFIX)
# sets PREFIX_VERSIONS (the versions, newest first) and, for each VERSION,
# PREFIX_<VERSION>_DATE (YYYY-MM-DD), PREFIX_<VERSION>_EPOCH (its midnight,
# UTC, in seconds since 1970) and PREFIX_<VERSION>_TEXT (its items, as
# written).
#
# Run as a script (cmake -P cmake/release-history.cmake), it prints the
# newest release's "VERSION DATE EPOCH", for the scripts.

function(quorvane_release_history source_dir prefix)
  file(STRINGS "${source_dir}/NEWS" lines)
  set(versions "")
  set(version "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      set(version "${CMAKE_MATCH_1}")
      list(APPEND versions "${version}")
      set(date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
      # Days since 1970-01-01 of a date of the Gregorian calendar, counted
      # from a year that starts in March, so that the leap day comes last.
      math(EXPR year "${CMAKE_MATCH_2}")
      math(EXPR month "1${CMAKE_MATCH_3} - 100")
      math(EXPR day "1${CMAKE_MATCH_4} - 100")
      if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
      else()
        math(EXPR month "${month} - 3")
      endif()
      math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 \
        + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
      math(EXPR epoch "${days} * 86400")
      set(${prefix}_${version}_DATE "${date}" PARENT_SCOPE)
      set(${prefix}_${version}_EPOCH "${epoch}" PARENT_SCOPE)
      set(text_${version} "")
    elseif(version AND line MATCHES "^ ")
      string(APPEND text_${version} "${line}\n")
    elseif(version AND NOT line STREQUAL "")
      message(FATAL_ERROR "NEWS: not an item of ${version}, nor a \"VERSION (YYYY-MM-DD)\" line: ${line}")
    endif()
  endforeach()
  if(NOT versions)
    message(FATAL_ERROR "NEWS names no release (a line \"VERSION (YYYY-MM-DD)\")")
  endif()
  foreach(version IN LISTS versions)
    string(STRIP "${text_${version}}" text)
    if(NOT text)
      message(FATAL_ERROR "NEWS: release ${version} says nothing")
    endif()
    set(${prefix}_${version}_TEXT "${text_${version}}" PARENT_SCOPE)
  endforeach()
  set(${prefix}_VERSIONS "${versions}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  get_filename_component(top "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
  quorvane_release_history("${top}" release)
  list(GET release_VERSIONS 0 version)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo
    "${version} ${release_${version}_DATE} ${release_${version}_EPOCH}")
endif()
