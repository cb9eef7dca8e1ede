# The installed tree under the prefix:
#   bin/kvpro, bin/kvtool                 the programs (RUNPATH $ORIGIN/../lib)
#   lib/libkvplatform.so, libkvlib2.so,   the shared libraries; kvpro (and its engine UI side, for
#   lib/libzkctrl.so                      the configuration dialog) load zkctrl by name from there
#   lib/libkvtool_engine.so               kvtool's engine commands, loaded by kvtool from there
#   share/kvpro/kv.std, share/kvpro/help  the data folder, where platform/folders looks for it
#   share/applications/kvpro.desktop      the menu entry
#   share/metainfo/org.kelvorama.kvpro.metainfo.xml   what software centres show
#   share/icons/hicolor/{32x32,64x64}/    the program's icon and the icons of its two file kinds
#   share/mime/packages/kvpro.xml         the .kvp and .kbr file kinds
#   share/man/man1/kvpro.1, kvtool.1      the manual pages
#   share/bash-completion/completions/kvtool  kvtool's bash completion, loaded on first use
# The folder names are fixed, not GNUInstallDirs': the programs find their libraries and data by
# these relative paths, so a multiarch lib folder would break them.

set(KV_INSTALL_BIN bin)
set(KV_INSTALL_LIB lib)
set(KV_INSTALL_SHARE share)

install(TARGETS kvpro kvtool RUNTIME DESTINATION ${KV_INSTALL_BIN})
install(TARGETS kvplatform kvlib2 zkctrl kvtool_engine LIBRARY DESTINATION ${KV_INSTALL_LIB})

install(FILES ${CMAKE_SOURCE_DIR}/resources/kv.std DESTINATION ${KV_INSTALL_SHARE}/kvpro)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help DESTINATION ${KV_INSTALL_SHARE}/kvpro)

# The manual pages carry the version of the build.
foreach(page kvpro kvtool)
  configure_file(${CMAKE_SOURCE_DIR}/resources/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1 DESTINATION ${KV_INSTALL_SHARE}/man/man1)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/kvtool
        DESTINATION ${KV_INSTALL_SHARE}/bash-completion/completions)

set(KV_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(KV_ICON_DIR ${CMAKE_SOURCE_DIR}/resources/icons)
install(FILES ${KV_DESKTOP_DIR}/kvpro.desktop DESTINATION ${KV_INSTALL_SHARE}/applications)
install(FILES ${KV_DESKTOP_DIR}/kvpro.xml DESTINATION ${KV_INSTALL_SHARE}/mime/packages)
install(FILES ${KV_DESKTOP_DIR}/org.kelvorama.kvpro.metainfo.xml DESTINATION ${KV_INSTALL_SHARE}/metainfo)

# The drum with its sticks is the frame's own icon; the pattern grid stands for a project, the
# drum and cymbal for a kit. Each picture has a 32-pixel face and a 64-pixel one (@2x).
function(kv_install_icons size suffix)
  set(dir ${KV_INSTALL_SHARE}/icons/hicolor/${size})
  install(FILES ${KV_ICON_DIR}/AA_1${suffix}.png DESTINATION ${dir}/apps RENAME kvpro.png)
  install(FILES ${KV_ICON_DIR}/PATTERN${suffix}.png DESTINATION ${dir}/mimetypes
          RENAME application-x-kvpro-project.png)
  install(FILES ${KV_ICON_DIR}/KELVORAMA2${suffix}.png DESTINATION ${dir}/mimetypes
          RENAME application-x-kvpro-drumkit.png)
endfunction()
kv_install_icons(32x32 "")
kv_install_icons(64x64 "@2x")

# The desktop's caches, when installing straight into the prefix; a staged install (DESTDIR) leaves
# them to the package manager's triggers.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(share "${CMAKE_INSTALL_PREFIX}/share")
    find_program(KV_UPDATE_MIME update-mime-database)
    if(KV_UPDATE_MIME)
      execute_process(COMMAND ${KV_UPDATE_MIME} "${share}/mime" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(WARNING "update-mime-database ${share}/mime failed: ${rc}")
      endif()
    endif()
    find_program(KV_UPDATE_DESKTOP update-desktop-database)
    if(KV_UPDATE_DESKTOP)
      execute_process(COMMAND ${KV_UPDATE_DESKTOP} -q "${share}/applications")
    endif()
    find_program(KV_UPDATE_ICONS gtk-update-icon-cache)
    if(KV_UPDATE_ICONS AND EXISTS "${share}/icons/hicolor/index.theme")
      execute_process(COMMAND ${KV_UPDATE_ICONS} -q -t -f "${share}/icons/hicolor")
    endif()
  endif()
]])
