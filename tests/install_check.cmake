# cmake --install into a folder of its own: the programs in bin/, a desktop
# entry that desktop-file-validate passes, the icon in the hicolor theme.
set(prefix ${WORK}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install failed: ${status}")
endif()
foreach(file bin/zavik bin/zavik-picture bin/zavik-points share/applications/zavik.desktop share/mime/packages/zavik.xml
             share/icons/hicolor/16x16/apps/zavik.png share/icons/hicolor/32x32/apps/zavik.png
             share/icons/hicolor/48x48/apps/zavik.png share/icons/hicolor/256x256/apps/zavik.png
             share/icons/hicolor/scalable/apps/zavik.svg)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND ${VALIDATE} ${prefix}/share/applications/zavik.desktop
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
# A hint is no fault: the entry asks for two main categories, Graphics and
# Development, on purpose; errors and warnings are.
if(NOT status EQUAL 0 OR "${out}${err}" MATCHES "error:|warning:")
  message(FATAL_ERROR "desktop-file-validate: ${status}\n${out}${err}")
endif()
file(READ ${prefix}/share/applications/zavik.desktop entry)
foreach(line "Name=Coördinaten registreren" "Exec=zavik %f" "MimeType=image/bmp;image/jpeg;image/png;image/gif;image/tiff;image/webp;application/x-zavik;" "Categories=Graphics;Development;")
  string(FIND "${entry}" "${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the entry lacks ${line}")
  endif()
endforeach()
# The work file type is one the desktop's database takes.
find_program(UPDATE_MIME update-mime-database)
if(UPDATE_MIME)
  execute_process(COMMAND ${UPDATE_MIME} ${prefix}/share/mime RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT EXISTS ${prefix}/share/mime/application/x-zavik.xml)
    message(FATAL_ERROR "update-mime-database: ${status}\n${out}${err}")
  endif()
endif()
