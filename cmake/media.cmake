# The media of the Linux layer register themselves: each file of
# src/platform/posix/media/ is built, and each medium it defines, a line
# "const Medium kName = {...};", goes into the list the layer asks
# (media_list.h, made here in the build folder, in the order of the files'
# names). A new medium is its file.
#   QUORVANE_MEDIA_SOURCES   the files
#   QUORVANE_MEDIA_INCLUDE   the folder of media_list.h
file(GLOB QUORVANE_MEDIA_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/posix/media/*.cpp)
set(declarations "")
set(media "")
foreach(source ${QUORVANE_MEDIA_SOURCES})
  # A line's ";" splits it in the list: the pieces that start a definition.
  file(STRINGS ${source} lines REGEX "^const Medium k[A-Za-z0-9]+ = ")
  set(found FALSE)
  foreach(line ${lines})
    if(line MATCHES "^const Medium (k[A-Za-z0-9]+) = ")
      string(APPEND declarations "extern const Medium ${CMAKE_MATCH_1};\n")
      list(APPEND media "&${CMAKE_MATCH_1}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${source} defines no medium: a line \"const Medium kName = {...};\"")
  endif()
endforeach()
list(JOIN media ", " media)
set(QUORVANE_MEDIA_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/media)
file(CONFIGURE OUTPUT ${QUORVANE_MEDIA_INCLUDE}/media_list.h CONTENT
"// Made by cmake/media.cmake: each medium of src/platform/posix/media/.
#pragma once

#include \"media/media.h\"

${declarations}
inline constexpr const Medium* kMedia[] = {${media}};
")
