# Installs the build into a fresh folder and checks that a Linux desktop
# finds the game there: the program, its menu entry naming it and its icon,
# its manual page and its AppStream metadata.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result})")
endif()

set(program "${PREFIX}/bin/zepra")
set(entry "${PREFIX}/share/applications/zepra.desktop")
set(icon "${PREFIX}/share/icons/hicolor/scalable/apps/zepra.svg")
set(page "${PREFIX}/share/man/man6/zepra.6.gz")
set(metainfo "${PREFIX}/share/metainfo/io.github.zepra.metainfo.xml")
foreach(path "${program}" "${entry}" "${icon}" "${page}" "${metainfo}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^zepra ")
  message(FATAL_ERROR "${program} --version did not answer (${result})")
endif()

file(STRINGS "${entry}" lines)
foreach(wanted "[Desktop Entry]" "Type=Application" "Name=VOXA ZEPRA CYCLES" "Exec=zepra" "Icon=zepra"
               "Terminal=false")
  list(FIND lines "${wanted}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${entry} lacks the line \"${wanted}\"")
  endif()
endforeach()
list(FILTER lines INCLUDE REGEX "^Categories=.*Game;")
if(NOT lines)
  message(FATAL_ERROR "${entry} does not put the game in the Game category")
endif()

file(READ "${icon}" svg)
foreach(wanted "<svg" "#55FFFF" "#FF55FF" "#FFFFFF" "#000000")
  string(FIND "${svg}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${icon} lacks ${wanted}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
