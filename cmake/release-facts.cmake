# The facts of a release, for the banner, the manual, the packages and the
# Windows version resource:
#   QUORVANE_COPYRIGHT         the notice: LICENSE's "Copyright (c) ..." line
#   QUORVANE_CONTACT           who makes the releases, with the address
#   QUORVANE_VENDOR            its name, without the address
#   QUORVANE_DESCRIPTION       what the program does, in one line
#   QUORVANE_LONG_DESCRIPTION  and in a paragraph
#   QUORVANE_DATE              the release's date, YYYY-MM-DD, as NEWS gives
#                              it for project()'s version (the manual page's)
#   QUORVANE_RELEASE_EPOCH     its midnight, UTC, in seconds since 1970: the
#                              time stamp of everything made of the release
# Read without any program of the system's, so that a source tarball
# configures anywhere. debian/control and debian/changelog say these again
# for Debian's tools: the lint leg checks control's maintainer and
# description (scripts/check-copies.sh), the packages leg the changelog.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/NEWS)

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUORVANE_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT QUORVANE_COPYRIGHT)
  message(FATAL_ERROR "LICENSE holds no \"Copyright (c) ...\" line")
endif()

set(QUORVANE_CONTACT "The Quorvane developers <developers@quorvane.invalid>")
string(REGEX REPLACE " *<.*$" "" QUORVANE_VENDOR "${QUORVANE_CONTACT}")
set(QUORVANE_DESCRIPTION "Print a file's Windows attribute word and time stamps")
string(JOIN "\n" QUORVANE_LONG_DESCRIPTION
  "Quorvane prints, for one file named on its command line, the file's"
  "Windows attribute word and its creation, last-write and last-access"
  "times in local time, to the millisecond, with the weekday number, in"
  "fixed lines that scripts can read. On Linux it takes the word and the"
  "creation time that Windows keeps for the file wherever Linux can read"
  "them: a FAT or exFAT directory entry, an NTFS volume's record, the server"
  "of a Windows share (through the SMB client), ZFS's DOS flags, or what"
  "Windows clients of a file server stored in the user.DOSATTRIB extended"
  "attribute; elsewhere it derives them from the file's type, mode, name"
  "and times.")

include(${PROJECT_SOURCE_DIR}/cmake/release-history.cmake)
quorvane_release_history(${PROJECT_SOURCE_DIR} release)
list(GET release_VERSIONS 0 newest)
if(NOT newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS: the newest release is ${newest}, project() says ${PROJECT_VERSION}: "
    "a new version is a new top entry of NEWS")
endif()
set(QUORVANE_DATE "${release_${PROJECT_VERSION}_DATE}")
set(QUORVANE_RELEASE_EPOCH "${release_${PROJECT_VERSION}_EPOCH}")
