# Writes ${CMAKE_CURRENT_BINARY_DIR}/copyright, the licence in Debian's
# machine-readable copyright format, from LICENSE: its notice line gives the
# Copyright field, the rest is the licence text (MIT, which Debian calls
# Expat), indented, with "." for an empty line.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n" notice "${license}")
set(holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\nCopyright \\(c\\) [^\n]*\n\n" "" text "${license}")
string(STRIP "${text}" text)
string(REPLACE "\n\n" "\n.\n" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: quorvane\n"
  "Upstream-Contact: ${QUORVANE_CONTACT}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: Expat\n"
  "\n"
  "License: Expat\n"
  " ${text}\n")
