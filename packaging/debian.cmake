# The Debian package of the programs, made with cpack -G DEB. With
# DESCENT_PACKAGE on (scripts/package.sh builds so) it follows Debian's
# policy: the manual pages are compressed, and the documents are a
# machine-readable copyright file, a Debian changelog made from CHANGELOG.md,
# and the README.

set(CPACK_PACKAGE_NAME descent)
set(CPACK_PACKAGE_VENDOR "The descent developers")
set(CPACK_PACKAGE_CONTACT "The descent developers <maintainers@users.noreply.c-seed-2fa63119.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 columns, as dpkg shows them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "descent asks for a threshold, a step of scan, a definitions area and an\n"
  "original point, then finds a minimum of Jn(x, y) = (y - x^2)^2 + (1 - x^2)^2\n"
  "by steepest descent.\n"
  "descent-plot runs the same descent and writes its trace as CSV and its path\n"
  "as an SVG figure. descent-map runs it from every cell of a window and maps\n"
  "where each start goes, as a PNG picture, an SVG figure and CSV.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# dpkg-shlibdeps (dpkg-dev, with file) finds the libraries and versions the
# programs need, which scripts/package.sh makes sure of; without it the
# package names the libraries of the shared build alone.
find_program(DESCENT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(DESCENT_FILE file)
if(DESCENT_DPKG_SHLIBDEPS AND DESCENT_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(depends libc6 libstdc++6 libgcc-s1)
  if(TARGET descent-map)
    list(APPEND depends libpng16-16)
  endif()
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()

if(DESCENT_PACKAGE)
  find_program(DESCENT_GZIP gzip REQUIRED)
  set(doc ${PROJECT_BINARY_DIR}/package-doc)
  file(MAKE_DIRECTORY ${doc})

  # The Debian changelog: an entry for each released version of CHANGELOG.md,
  # its items as the entry's.
  file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md text)
  string(REGEX MATCHALL "\n## \\[[0-9][^]\n]*\\] - [0-9]+-[0-9]+-[0-9]+" heads "${text}")
  set(changelog "")
  foreach(head IN LISTS heads)
    string(REGEX REPLACE "\n## \\[([^]]*)\\] - (.*)" "\\1" version "${head}")
    string(REGEX REPLACE "\n## \\[([^]]*)\\] - (.*)" "\\2" day "${head}")
    string(FIND "${text}" "${head}" from)
    string(LENGTH "${head}" length)
    math(EXPR from "${from} + ${length}")
    string(SUBSTRING "${text}" ${from} -1 body)
    string(FIND "${body}" "\n## [" to)
    string(SUBSTRING "${body}" 0 ${to} body)
    # Items only, two columns in, "*" for the first level.
    string(REGEX REPLACE "\n### [^\n]*" "" body "${body}")
    string(REGEX REPLACE "\n\n+" "\n" body "${body}")
    string(REGEX REPLACE "\n([^\n])" "\n  \\1" body "${body}")
    string(REPLACE "\n  - " "\n  * " body "${body}")
    string(STRIP "${body}" body)
    execute_process(COMMAND date -u -R -d ${day} OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(APPEND changelog "descent (${version}) unstable; urgency=medium\n\n  ${body}\n\n"
                            " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${when}\n\n")
  endforeach()
  string(STRIP "${changelog}" changelog)
  file(WRITE ${doc}/changelog "${changelog}\n")

  # The copyright file in Debian's machine-readable form, from LICENSE.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX REPLACE "^Copyright \\(c\\) " "" holder "${DESCENT_COPYRIGHT}")
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" terms "${license}")
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(WRITE ${doc}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: descent\n"
    "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    " ${terms}\n")

  # Compressed the most, with no name or time in the header, so that each
  # build gives the same bytes.
  set(compressed ${doc}/changelog.gz)
  add_custom_command(OUTPUT ${doc}/changelog.gz COMMAND ${DESCENT_GZIP} -9nkf changelog
                     DEPENDS ${doc}/changelog WORKING_DIRECTORY ${doc} VERBATIM)
  foreach(page IN LISTS DESCENT_MAN_PAGES)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz COMMAND ${DESCENT_GZIP} -9nkf ${page}
                       DEPENDS ${PROJECT_BINARY_DIR}/man/${page} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/man VERBATIM)
    list(APPEND compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(package_documents ALL DEPENDS ${compressed})
  install(FILES ${doc}/copyright ${doc}/changelog.gz README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
