# Run by CPack on the staged files: the program stripped as Debian strips it, without the
# compiler's .comment and .note sections that a plain strip keeps.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/zarvo")
if(NOT programs)
  message(FATAL_ERROR "no staged bin/zarvo under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program ${programs})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
