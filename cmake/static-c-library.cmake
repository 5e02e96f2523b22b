# What a static build holds of the GNU C library, and its terms: the Debian
# package whose libc.a the compiler links, the glibc version it was built
# from (Debian's version string), and its copyright and licences, for the
# tarball's glibc/ folder.
#   quorvane_static_c_library(OUT_DIR VERSION_VARIABLE)
# writes OUT_DIR/README, copyright, LGPL-2.1 and GPL-2, and sets
# VERSION_VARIABLE to the glibc version (empty where no Debian package
# holds the library: then nothing is written).
function(quorvane_static_c_library out_dir version_variable)
  set(${version_variable} "" PARENT_SCOPE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc.a
    OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(libc "${libc}" ABSOLUTE)
  execute_process(COMMAND dpkg-query -S "${libc}"
    OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT owner MATCHES "^([^:, ]+)(:[a-z0-9]+)?: ")
    message(WARNING "no Debian package holds ${libc}: its version and terms are not known")
    return()
  endif()
  set(package "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  execute_process(COMMAND dpkg-query -W "-f=\${Version}|\${Built-Using}|\${source:Package}|\${source:Version}"
      "${package}"
    OUTPUT_VARIABLE fields OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "|" ";" fields "${fields}")
  list(GET fields 0 package_version)
  list(GET fields 1 built_using)
  list(GET fields 2 source)
  list(GET fields 3 source_version)
  # A cross package (libc6-dev-ARCH-cross) names the glibc it was built
  # from; the native one is glibc's own binary package.
  if(built_using MATCHES "(^|, )glibc \\(= ([^)]+)\\)")
    set(version "${CMAKE_MATCH_2}")
  elseif(source STREQUAL "glibc")
    set(version "${source_version}")
  else()
    message(WARNING "${package} names no glibc version")
    return()
  endif()
  string(REGEX REPLACE ":.*" "" doc_package "${package}")
  set(copyright /usr/share/doc/${doc_package}/copyright)
  if(NOT EXISTS ${copyright})
    set(copyright /usr/share/doc/libc6/copyright)
  endif()
  string(REGEX REPLACE "-[^-]*$" "" upstream "${version}")
  file(MAKE_DIRECTORY ${out_dir})
  configure_file(${copyright} ${out_dir}/copyright COPYONLY)
  configure_file(/usr/share/common-licenses/LGPL-2.1 ${out_dir}/LGPL-2.1 COPYONLY)
  configure_file(/usr/share/common-licenses/GPL-2 ${out_dir}/GPL-2 COPYONLY)
  file(WRITE ${out_dir}/README
    "quorvane is linked statically with the GNU C Library (glibc), as Debian\n"
    "builds it: glibc ${version} (from the Debian package ${package} ${package_version}).\n"
    "\n"
    "Its terms: copyright, beside this file, with the GNU Lesser General Public\n"
    "License 2.1 (LGPL-2.1) and the GNU General Public License 2 (GPL-2) it\n"
    "names. quorvane's own source is free (MIT, see ../LICENSE), so it can be\n"
    "built and linked again with a changed glibc (LGPL 2.1, section 6).\n"
    "\n"
    "glibc's source is Debian's source package glibc, version ${version}:\n"
    "glibc_${version}.dsc, glibc_${upstream}.orig.tar.xz and\n"
    "glibc_${version}.debian.tar.xz. Every Debian archive keeps the versions of\n"
    "its releases, and Debian's snapshot archive every version ever published;\n"
    "apt-get source glibc=${version} fetches it from a machine whose sources\n"
    "list that version. The files the package command could fetch lie beside\n"
    "the tarballs.\n")
  # For the package scripts, which fetch that version's source.
  file(WRITE ${CMAKE_BINARY_DIR}/glibc-version "${version}\n")
  set(${version_variable} "${version}" PARENT_SCOPE)
endfunction()
