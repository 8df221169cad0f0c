# The one-way dependency rule of docs/architecture.md, checked on every
# source file under src/: each folder includes only the folders it is
# allowed (the layers below it, and itself), SDL and X11 only in the window
# host, ENet only in src/online, Boost only in the relay and online's link
# to it, and only main
# (src/*.cpp) includes the command line's options. A folder with no rule
# here fails too, so a new one must be placed in the map.
# Run by CTest: cmake -DSOURCE_DIR=... -P layers_check.cmake

# The project's include paths each folder may use ("program_identity" is
# the configured header with the program's name and version).
set(allowed_services services/)
set(allowed_game services/ game/)
set(allowed_keys services/ keys/)
set(allowed_players services/ game/ keys/ players/)
set(allowed_bots services/ game/ keys/ bots/ program_identity)
# Online play speaks the relay's wire and codes (the relay depends on
# nothing of the game).
set(allowed_online services/ keys/ online/ relay/ program_identity)
# The relay knows nothing of the game, nor of the program that plays it.
set(allowed_relay relay/ services/exit_status.hpp program_identity)
set(allowed_hosts_common services/ game/ keys/ players/ bots/ hosts/common/ program_identity)
set(allowed_run services/ game/ keys/ players/ bots/ online/ hosts/common/ run/ program_identity)
set(allowed_hosts_headless
    services/ game/ keys/ online/ hosts/common/ run/ hosts/headless/ program_identity)
set(allowed_hosts_sdl services/ game/ keys/ online/ hosts/common/ run/ hosts/sdl/ program_identity)
set(allowed_hosts_web
    services/ game/ keys/ online/ relay/ hosts/common/ run/ hosts/web/ program_identity)
set(allowed_tournament
    services/ game/ keys/ players/ bots/ hosts/common/ run/ hosts/headless/ tournament/
    program_identity)
# main: the command line, which turns its options into each host's own.
set(allowed_main
    services/ game/ keys/ players/ bots/ online/ hosts/common/ run/ hosts/headless/ hosts/sdl/
    hosts/web/ tournament/ relay/ app_options desktop_options help_format option_checks
    program_identity)

# System libraries, by the start of their include, and the folders that
# may include them.
set(library_names SDL X11 ENet Boost)
set(library_SDL_include "<SDL")
set(library_SDL_folders hosts/sdl)
set(library_X11_include "<X11/")
set(library_X11_folders hosts/sdl)
set(library_ENet_include "<enet/")
set(library_ENet_folders online)
set(library_Boost_include "<boost/")
set(library_Boost_folders relay online)

cmake_policy(SET CMP0057 NEW)
set(failures "")
# Every file but the build's own, whatever its ending: a header named .h
# or .inc is included as much as a .hpp.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")
list(FILTER sources EXCLUDE REGEX "(^|/)CMakeLists\\.txt$")
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder main)
  endif()
  string(REPLACE "/" "_" key "${folder}")
  if(NOT DEFINED allowed_${key})
    string(APPEND failures "\n  src/${source}: src/${folder} has no place in the layering")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    # The project's headers are found by either spelling (src/ is on the
    # include path): <run/run.hpp> is as much an include of run as
    # "run/run.hpp".
    set(project_path "")
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(project_path "${CMAKE_MATCH_1}")
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]*)>")
      set(inside "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "/.*" "" first "${inside}")
      if((inside MATCHES "/" AND IS_DIRECTORY "${SOURCE_DIR}/src/${first}")
         OR (NOT inside MATCHES "/" AND EXISTS "${SOURCE_DIR}/src/${inside}"))
        set(project_path "${inside}")
      endif()
    endif()
    if(NOT project_path STREQUAL "")
      set(path "${project_path}")
      set(allowed FALSE)
      foreach(prefix IN LISTS allowed_${key})
        string(FIND "${path}" "${prefix}" at)
        if(at EQUAL 0)
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        string(APPEND failures "\n  src/${source}: ${line}  (src/${folder} must not include ${path})")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*(<[^>]*>)")
      set(path "${CMAKE_MATCH_1}")
      foreach(library IN LISTS library_names)
        string(FIND "${path}" "${library_${library}_include}" at)
        if(at EQUAL 0 AND NOT folder IN_LIST library_${library}_folders)
          string(APPEND failures
                 "\n  src/${source}: ${line}  (${library} only in src/${library_${library}_folders})")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "includes against the layering:${failures}")
endif()
