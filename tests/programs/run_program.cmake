# Runs one program of tests/programs headless and compares what it did with
# the files beside it:
#   NAME.arb    the program
#   NAME.args   more arguments for arbor run, one per line (optional)
#   NAME.input  scripted input (optional; given as --input)
#   NAME.out    the expected standard output (optional; default: nothing)
#   NAME.exit   the expected exit code (optional; default: 0)
#   NAME.err    a text that standard error must contain (optional; default:
#               standard error must be empty)
#   NAME.tree/  files copied into the working directory before the run
#               (optional)
#   NAME.build  programs the run needs, built with arbor build into the
#               working directory first: SOURCE OUT a line, SOURCE beside
#               NAME.arb, OUT relative to the working directory (optional)
#   NAME.files  files the run must leave, one a line: PATH SIZE [SHA256], or
#               PATH absent, or PATH present (any size); PATH is relative to
#               the working directory and
#               may hold spaces (optional)
#   NAME.png    what the window shows when the program ends (optional; the
#               run's --screenshot must match it byte for byte)
# Each program runs in a fresh working directory, WORK_ROOT/NAME, removed
# after a passing run. XDG_DATA_HOME and HOME point into it (and the locale and time zone are fixed), so the program's
# own C: drive is WORK_ROOT/NAME/xdg/arbor/NAME/drive_c. Relative paths in
# NAME.args are taken from the working directory too: "--drive" and "D=ddir"
# on two lines map D: to WORK_ROOT/NAME/ddir (ship it in NAME.tree/).
# Called as: cmake -DARBOR=... -DPROGRAM=.../NAME.arb [-DWORK_ROOT=...]
#            -P run_program.cmake
get_filename_component(dir "${PROGRAM}" DIRECTORY)
get_filename_component(name "${PROGRAM}" NAME_WE)
set(base "${dir}/${name}")

if(NOT WORK_ROOT)
  set(WORK_ROOT "${CMAKE_CURRENT_BINARY_DIR}/program-work")
endif()
set(work "${WORK_ROOT}/${name}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/xdg" "${work}/home")
if(IS_DIRECTORY "${base}.tree")
  file(COPY "${base}.tree/" DESTINATION "${work}")
endif()

if(EXISTS "${base}.build")
  file(STRINGS "${base}.build" builds)
  foreach(line IN LISTS builds)
    if(NOT line MATCHES "^([^ ]+) ([^ ]+)$")
      message(FATAL_ERROR "${name}.build: cannot read '${line}'")
    endif()
    execute_process(COMMAND "${ARBOR}" build "${dir}/${CMAKE_MATCH_1}" -o "${work}/${CMAKE_MATCH_2}"
                    RESULT_VARIABLE built ERROR_VARIABLE build_err)
    if(built)
      message(FATAL_ERROR "${name}: cannot build ${CMAKE_MATCH_1}: ${build_err}")
    endif()
  endforeach()
endif()

set(args "")
if(EXISTS "${base}.args")
  file(STRINGS "${base}.args" args)
endif()
if(EXISTS "${base}.input")
  list(APPEND args --input "${base}.input")
endif()
if(EXISTS "${base}.png")
  list(APPEND args --screenshot "${work}/screen.png")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${work}/xdg" "HOME=${work}/home" "LC_ALL=C.UTF-8" "TZ=UTC"
          "${ARBOR}" run "${PROGRAM}" --headless ${args}
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  INPUT_FILE /dev/null
  TIMEOUT 60)

set(want_code 0)
if(EXISTS "${base}.exit")
  file(READ "${base}.exit" want_code)
  string(STRIP "${want_code}" want_code)
endif()
set(want_out "")
if(EXISTS "${base}.out")
  file(READ "${base}.out" want_out)
endif()

set(failed "")
if(NOT "${code}" STREQUAL "${want_code}")
  string(APPEND failed "exit code ${code}, expected ${want_code}\n")
endif()
if(NOT "${out}" STREQUAL "${want_out}")
  string(APPEND failed "standard output:\n${out}\nexpected:\n${want_out}\n")
endif()
if(EXISTS "${base}.err")
  file(READ "${base}.err" want_err)
  string(STRIP "${want_err}" want_err)
  string(FIND "${err}" "${want_err}" at)
  if(at EQUAL -1)
    string(APPEND failed "standard error:\n${err}\ndoes not contain:\n${want_err}\n")
  endif()
elseif(NOT "${err}" STREQUAL "")
  string(APPEND failed "unexpected standard error:\n${err}\n")
endif()
if(EXISTS "${base}.files")
  file(STRINGS "${base}.files" expected_files)
  foreach(line IN LISTS expected_files)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^(.+) ([0-9]+|absent|present)( ([0-9a-f]+))?$")
      string(APPEND failed "${name}.files: cannot read '${line}'\n")
      continue()
    endif()
    set(path "${CMAKE_MATCH_1}")
    set(want_size "${CMAKE_MATCH_2}")
    set(want_hash "${CMAKE_MATCH_4}")
    set(file "${work}/${path}")
    if(want_size STREQUAL "absent")
      if(EXISTS "${file}")
        string(APPEND failed "${path} exists, expected none\n")
      endif()
      continue()
    endif()
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
      string(APPEND failed "${path} is missing\n")
      continue()
    endif()
    if(want_size STREQUAL "present")
      continue()
    endif()
    file(SIZE "${file}" size)
    if(NOT size EQUAL want_size)
      string(APPEND failed "${path} has ${size} bytes, expected ${want_size}\n")
    endif()
    if(want_hash)
      file(SHA256 "${file}" hash)
      if(NOT hash STREQUAL want_hash)
        string(APPEND failed "${path} has SHA-256 ${hash}, expected ${want_hash}\n")
      endif()
    endif()
  endforeach()
endif()

if(EXISTS "${base}.png")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${work}/screen.png" "${base}.png"
                  RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failed "the screen (screen.png) differs from ${name}.png\n")
  endif()
endif()

if(failed)
  message(FATAL_ERROR "${name}: ${failed}(working directory kept: ${work})")
endif()
file(REMOVE_RECURSE "${work}")
