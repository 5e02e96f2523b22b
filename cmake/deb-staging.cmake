# CPack pre-build script of the .deb: adds to what is installed the files
# Debian's packages carry: the release history (NEWS) as the changelog, in
# the form Debian's tools read, and from the source package's own files
# (debian/) the machine-readable copyright file and the overrides for
# Debian's checks; then compresses the manual pages and changelogs as Debian
# does (gzip -9n: best compression, no name or time stamp, so that the
# package is reproducible). The .deb's version has no Debian revision, so
# its changelog is the upstream one, named changelog.
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(debian "${CPACK_QUORVANE_SOURCE_DIR}/debian")
foreach(pair "copyright:share/doc/quorvane/copyright"
    "quorvane.lintian-overrides:share/lintian/overrides/quorvane")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  get_filename_component(folder "${staging}/${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${debian}/${from}" "${staging}/${to}")
  file(CHMOD "${staging}/${to}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

# Each release of NEWS an entry, newest first, dated by its day.
include("${CPACK_QUORVANE_SOURCE_DIR}/cmake/release-history.cmake")
quorvane_release_history("${CPACK_QUORVANE_SOURCE_DIR}" release)
set(changelog "")
set(given_epoch "$ENV{SOURCE_DATE_EPOCH}")
foreach(version IN LISTS release_VERSIONS)
  set(ENV{SOURCE_DATE_EPOCH} "${release_${version}_EPOCH}")
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(APPEND changelog "quorvane (${version}) stable; urgency=medium\n\n"
    "${release_${version}_TEXT}\n -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}\n\n")
endforeach()
set(ENV{SOURCE_DATE_EPOCH} "${given_epoch}")
string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}")
file(WRITE "${staging}/share/doc/quorvane/changelog" "${changelog}")
file(CHMOD "${staging}/share/doc/quorvane/changelog"
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(GLOB_RECURSE staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "(/man/man[1-9]/[^/]+\\.[1-9]|/doc/[^/]+/changelog)$")
foreach(file IN LISTS staged)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
