# The layering checker on a small tree made here: it must refuse each
# include the map forbids, naming the file, and pass a tree that keeps it.
# cmake -DCHECKER=layers_check.cmake -DWORK=folder -DCASE=name -P layers_fixture.cmake
set(tree "${WORK}/${CASE}")
file(REMOVE_RECURSE "${tree}")
# A tree that keeps the map: each host on the run and the common helpers,
# ENet in online, SDL in the window host.
file(WRITE "${tree}/src/online/link.cpp" "#include <enet/enet.h>\n#include \"online/link.hpp\"\n")
file(WRITE "${tree}/src/hosts/web/page.cpp" "#include \"hosts/common/x.hpp\"\n#include \"run/run.hpp\"\n")
file(WRITE "${tree}/src/hosts/sdl/window.cpp" "#include <SDL.h>\n#include \"hosts/common/x.hpp\"\n")
file(WRITE "${tree}/src/main.cpp" "#include \"app_options.hpp\"\n#include \"hosts/sdl/window.hpp\"\n")

# Each case adds one file, the include it must be refused for, and the
# words the refusal must have.
if(CASE STREQUAL "kept")
  set(expected "")
elseif(CASE STREQUAL "headless_in_web")
  file(WRITE "${tree}/src/hosts/web/bad.cpp" "#include \"hosts/headless/headless_host.hpp\"\n")
  set(expected "src/hosts/web/bad.cpp: #include \"hosts/headless/headless_host.hpp\"")
elseif(CASE STREQUAL "sdl_in_web")
  file(WRITE "${tree}/src/hosts/web/bad.cpp" "#include \"hosts/sdl/frame_view.hpp\"\n")
  set(expected "src/hosts/web/bad.cpp: #include \"hosts/sdl/frame_view.hpp\"")
elseif(CASE STREQUAL "enet_outside_online")
  file(WRITE "${tree}/src/hosts/common/bad.cpp" "#include <enet/enet.h>\n")
  set(expected "src/hosts/common/bad.cpp: #include <enet/enet.h>  (ENet only in src/online)")
elseif(CASE STREQUAL "options_in_a_host")
  file(WRITE "${tree}/src/hosts/headless/bad.hpp" "#include \"app_options.hpp\"\n")
  set(expected "src/hosts/headless/bad.hpp: #include \"app_options.hpp\"")
elseif(CASE STREQUAL "folder_not_in_the_map")
  file(WRITE "${tree}/src/extras/bad.cpp" "#include \"services/machine.hpp\"\n")
  set(expected "src/extras/bad.cpp: src/extras has no place in the layering")
else()
  message(FATAL_ERROR "no such case: ${CASE}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECKER}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(expected STREQUAL "")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "a tree that keeps the layering was refused:\n${out}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "the checker passed a tree with ${expected}")
endif()
string(FIND "${out}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the refusal does not say \"${expected}\":\n${out}")
endif()
