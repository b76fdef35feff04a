# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it writes the Debian
# package, and again (CPACK_POST_BUILD_SCRIPTS) after: a package needs its
# Depends field, which CPack reads off the binaries with dpkg-shlibdeps
# (Debian's dpkg-dev) and file, so without them it refuses to start, and a
# package that came out without the field is removed and refused.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
cmake_policy(SET CMP0109 NEW) # a program is found only where it may be run

if(NOT DEFINED CPACK_PACKAGE_FILES)
  # Before the package: the tools CPack's dependency reading needs.
  set(missing_tools "")
  foreach(tool dpkg-shlibdeps file dpkg-deb)
    find_program(tool_path_${tool} ${tool})
    if(NOT tool_path_${tool})
      string(APPEND missing_tools " ${tool}")
    endif()
  endforeach()
  if(missing_tools)
    message(FATAL_ERROR
            "quorvellintax package: the programs' dependencies are read with dpkg-shlibdeps "
            "and file, and the package is checked with dpkg-deb; missing:${missing_tools}. "
            "Install them (as root: apt-get install dpkg-dev file), then build the package again; "
            "no package was written.")
  endif()
  return()
endif()

# After the package: its Depends field names the libraries.
foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND dpkg-deb -f "${package_file}" Depends OUTPUT_VARIABLE depends
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT depends MATCHES "libc6")
    file(REMOVE "${package_file}")
    get_filename_component(package_name "${package_file}" NAME)
    message(FATAL_ERROR
            "quorvellintax package: ${package_name} came out without its dependencies "
            "(Depends: '${depends}'): dpkg-shlibdeps found none; no package was written.")
  endif()
  message(STATUS "quorvellintax package: Depends: ${depends}")
endforeach()
