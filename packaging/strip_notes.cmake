# Part of a stripped install (cpack, cmake --install --strip): the programs installed so
# far lose the compiler's .comment and .note sections too, which a plain strip leaves in
# place. rellavox_strip and rellavox_bindir are set by the install rule before this one.
if(CMAKE_INSTALL_DO_STRIP AND rellavox_strip)
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)  # without DESTDIR
    get_filename_component(dir "${file}" DIRECTORY)
    if(NOT dir STREQUAL "${CMAKE_INSTALL_PREFIX}/${rellavox_bindir}")
      continue()
    endif()
    execute_process(COMMAND ${rellavox_strip} --remove-section=.comment --remove-section=.note
                            "$ENV{DESTDIR}${file}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot strip $ENV{DESTDIR}${file}: ${rc}")
    endif()
  endforeach()
endif()
