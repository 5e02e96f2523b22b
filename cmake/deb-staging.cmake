# CPack pre-build script of the .deb: adds to what is installed the files
# Debian's packages carry, from the source package's own (debian/): the
# machine-readable copyright file, the changelog (a native version's name for
# it, as the .deb's version has no Debian revision) and the overrides for
# Debian's checks; then compresses the manual pages and changelogs as Debian
# does (gzip -9n: best compression, no name or time stamp, so that the
# package is reproducible).
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(debian "${CPACK_QUORVANE_SOURCE_DIR}/debian")
foreach(pair "copyright:share/doc/quorvane/copyright" "changelog:share/doc/quorvane/changelog"
    "quorvane.lintian-overrides:share/lintian/overrides/quorvane")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  get_filename_component(folder "${staging}/${to}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${debian}/${from}" "${staging}/${to}")
  file(CHMOD "${staging}/${to}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

file(GLOB_RECURSE staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "(/man/man[1-9]/[^/]+\\.[1-9]|/doc/[^/]+/changelog)$")
foreach(file IN LISTS staged)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
