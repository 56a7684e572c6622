# Installs the build into a fresh prefix and checks what a user gets there.
#   cmake -DBUILD_DIR=... -DWORK=... -P check_install.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK}/prefix"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${error}")
endif()

set(prefix "${WORK}/prefix")
foreach(file bin/arbor share/man/man1/arbor.1 share/bash-completion/completions/arbor
        share/applications/arbor.desktop share/mime/packages/arbor.xml)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The modules beside the player's libraries, found by the installed player
# before any other copy.
file(GLOB_RECURSE modules RELATIVE "${prefix}" "${prefix}/lib*/arbor/arbor-*.so")
list(LENGTH modules module_count)
if(NOT module_count EQUAL 5)
  message(FATAL_ERROR "modules installed: ${modules}")
endif()

# The installed player runs a program.
file(WRITE "${WORK}/hello.arb" "function main\n  do\n    ExitCode\n      6\n")
execute_process(COMMAND "${prefix}/bin/arbor" run "${WORK}/hello.arb" --headless --ticks 1 RESULT_VARIABLE code)
if(NOT code EQUAL 6)
  message(FATAL_ERROR "the installed arbor ended with ${code}, not 6")
endif()
execute_process(COMMAND "${prefix}/bin/arbor" --version OUTPUT_VARIABLE version RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT version MATCHES "^arbor ")
  message(FATAL_ERROR "arbor --version: ${code} ${version}")
endif()

# The manual page names every option of run's help.
file(READ "${prefix}/share/man/man1/arbor.1" manual)
execute_process(COMMAND "${prefix}/bin/arbor" run --help OUTPUT_VARIABLE help)
string(REGEX MATCHALL "\n  --[a-z-]+" options "${help}")
foreach(option ${options})
  string(STRIP "${option}" option)
  if(option STREQUAL "--help")
    continue()
  endif()
  string(REPLACE "-" "\\-" escaped "${option}")
  string(FIND "${manual}" "${escaped}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not describe ${option}")
  endif()
endforeach()

# The completion loads into bash and completes arbor.
execute_process(COMMAND bash -c "source '${prefix}/share/bash-completion/completions/arbor' && complete -p arbor"
                OUTPUT_VARIABLE completion RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT completion MATCHES "_arbor")
  message(FATAL_ERROR "the completion does not load: ${completion}")
endif()
