# The facts of a release that other files hold, read from them:
#   QUORVANE_COPYRIGHT         the notice: LICENSE's "Copyright (c) ..." line
#   QUORVANE_CONTACT           debian/control's Maintainer
#   QUORVANE_VENDOR            its name, without the address
#   QUORVANE_DESCRIPTION       debian/control's synopsis
#   QUORVANE_LONG_DESCRIPTION  its long description as plain text (the leading
#                              blank of each line dropped, "." an empty line)
#   QUORVANE_DATE              the date of debian/changelog's last entry,
#                              YYYY-MM-DD, as the manual page shows it
# Read without any program of the system's, so that a source tarball
# configures anywhere.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/debian/control ${PROJECT_SOURCE_DIR}/debian/changelog)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUORVANE_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT QUORVANE_COPYRIGHT)
  message(FATAL_ERROR "LICENSE holds no \"Copyright (c) ...\" line")
endif()

file(STRINGS ${PROJECT_SOURCE_DIR}/debian/control control)
set(QUORVANE_LONG_DESCRIPTION "")
set(in_description FALSE)
foreach(line IN LISTS control)
  if(line MATCHES "^Maintainer: (.*)$")
    set(QUORVANE_CONTACT "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Description: (.*)$")
    set(QUORVANE_DESCRIPTION "${CMAKE_MATCH_1}")
    set(in_description TRUE)
  elseif(in_description AND line MATCHES "^ (.*)$")
    set(text "${CMAKE_MATCH_1}")
    if(text STREQUAL ".")
      set(text "")
    endif()
    string(APPEND QUORVANE_LONG_DESCRIPTION "${text}\n")
  else()
    set(in_description FALSE)
  endif()
endforeach()
string(STRIP "${QUORVANE_LONG_DESCRIPTION}" QUORVANE_LONG_DESCRIPTION)
if(NOT QUORVANE_CONTACT OR NOT QUORVANE_DESCRIPTION OR NOT QUORVANE_LONG_DESCRIPTION)
  message(FATAL_ERROR "debian/control names no Maintainer or Description")
endif()
string(REGEX REPLACE " *<.*$" "" QUORVANE_VENDOR "${QUORVANE_CONTACT}")

# The trailer of the last entry: " -- NAME <ADDRESS>  Tue, 22 Dec 2026 05:00:00 +0000".
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
if(NOT trailer MATCHES ">  [A-Za-z]+, +([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog's last entry has no date: ${trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
if(month LESS 0)
  message(FATAL_ERROR "debian/changelog's last entry: no month ${CMAKE_MATCH_2}")
endif()
math(EXPR month "${month} + 1")
foreach(field day month)
  string(LENGTH "${${field}}" length)
  if(length EQUAL 1)
    set(${field} "0${${field}}")
  endif()
endforeach()
set(QUORVANE_DATE "${year}-${month}-${day}")
