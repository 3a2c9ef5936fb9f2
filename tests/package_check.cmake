# The Debian package as a user gets it: made by CPack from this build, taken
# apart into a scratch root; the programs, entry, icons, manual pages,
# metadata, copyright and changelog in their places; lintian with no error or
# warning; the desktop entry and the AppStream metadata valid; every manual
# page rendered without a warning; every program's --help and --version, and
# a wrong option.
function(run what)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

set(stage ${WORK}/package-check)
file(REMOVE_RECURSE ${stage})
run(cpack ${CPACK} -G DEB -B ${stage} --config ${BUILD}/CPackConfig.cmake)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack: ${status}\n${out}\n${err}")
endif()
file(GLOB deb ${stage}/zavik_*_amd64.deb)
if(NOT deb)
  message(FATAL_ERROR "no zavik_VERSION_amd64.deb in ${stage}:\n${out}")
endif()

set(root ${stage}/root)
run(unpack dpkg-deb -x ${deb} ${root})
foreach(file usr/bin/zavik usr/bin/zavik-points usr/bin/zavik-picture
             usr/share/applications/zavik.desktop usr/share/metainfo/nl.zavik.Zavik.metainfo.xml
             usr/share/mime/packages/zavik.xml
             usr/share/icons/hicolor/48x48/apps/zavik.png usr/share/icons/hicolor/scalable/apps/zavik.svg
             usr/share/man/man1/zavik.1.gz usr/share/man/man1/zavik-points.1.gz usr/share/man/man1/zavik-picture.1.gz
             usr/share/doc/zavik/copyright usr/share/doc/zavik/changelog.gz)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "not in the package: ${file}")
  endif()
endforeach()
run(fields dpkg-deb -f ${deb} Package Version Depends Section)
foreach(field "Package: zavik" "Version: ${VERSION}" "qt6-qpa-plugins" "qt6-image-formats-plugins"
              "qt6-translations-l10n" "fonts-liberation2" "libqt6widgets6" "libjpeg62-turbo" "libpng16-16")
  string(FIND "${out}" "${field}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the control fields lack ${field}:\n${out}")
  endif()
endforeach()

run(lintian lintian --no-tag-display-limit ${deb})
if(NOT status EQUAL 0 OR "${out}" MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian: ${status}\n${out}\n${err}")
endif()
run(desktop desktop-file-validate ${root}/usr/share/applications/zavik.desktop)
if(NOT status EQUAL 0 OR "${out}${err}" MATCHES "error:|warning:")
  message(FATAL_ERROR "desktop-file-validate: ${out}${err}")
endif()
file(READ ${root}/usr/share/applications/zavik.desktop entry)
if(NOT entry MATCHES "Name=Coördinaten registreren\n")
  message(FATAL_ERROR "the desktop entry lacks its name:\n${entry}")
endif()
run(appstream appstreamcli validate --no-net ${root}/usr/share/metainfo/nl.zavik.Zavik.metainfo.xml)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${status}\n${out}\n${err}")
endif()

foreach(page zavik zavik-points zavik-picture)
  run(man ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
      man --warnings -E UTF-8 -l ${root}/usr/share/man/man1/${page}.1.gz)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "NAME")
    message(FATAL_ERROR "man ${page}: ${status}\n${err}")
  endif()
endforeach()

foreach(program zavik zavik-points zavik-picture)
  set(binary ${root}/usr/bin/${program})
  run(help ${binary} --help)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^Usage: ${program} ")
    message(FATAL_ERROR "${program} --help: ${status}\n${out}${err}")
  endif()
  run(version ${binary} --version)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version: ${status}\n${out}${err}")
  endif()
  run(wrong ${binary} --no-such-option)
  if(NOT status EQUAL 2 OR out STREQUAL "" AND err STREQUAL "")
    message(FATAL_ERROR "${program} --no-such-option: ${status}\n${out}${err}")
  endif()
endforeach()
