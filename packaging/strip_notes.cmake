# Run by CPack once the files to pack are staged, after they were stripped:
# takes the .comment and .note sections (which compilers and crt files leave
# behind) out of each program, as Debian's dh_strip does.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(relative IN LISTS CPACK_ZEPRA_STRIPPED_FILES)
  set(matched FALSE)
  foreach(path IN LISTS staged)
    if(path MATCHES "/${relative}$")
      execute_process(COMMAND "${CPACK_ZEPRA_STRIP}" --remove-section=.comment --remove-section=.note
                              --strip-unneeded "${path}"
                      RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not strip ${path}")
      endif()
      set(matched TRUE)
    endif()
  endforeach()
  if(NOT matched)
    message(FATAL_ERROR "${relative} is not among the files to pack")
  endif()
endforeach()
