# Runs one program of tests/programs headless and compares what it did with
# the files beside it:
#   NAME.arb    the program
#   NAME.args   more arguments for arbor run, one per line (optional)
#   NAME.input  scripted input (optional; given as --input)
#   NAME.out    the expected standard output (optional; default: nothing)
#   NAME.exit   the expected exit code (optional; default: 0)
#   NAME.err    a text that standard error must contain (optional; default:
#               standard error must be empty)
# Called as: cmake -DARBOR=... -DPROGRAM=.../NAME.arb -P run_program.cmake
get_filename_component(dir "${PROGRAM}" DIRECTORY)
get_filename_component(name "${PROGRAM}" NAME_WE)
set(base "${dir}/${name}")

set(args "")
if(EXISTS "${base}.args")
  file(STRINGS "${base}.args" args)
endif()
if(EXISTS "${base}.input")
  list(APPEND args --input "${base}.input")
endif()
execute_process(
  COMMAND "${ARBOR}" run "${PROGRAM}" --headless ${args}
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
if(failed)
  message(FATAL_ERROR "${name}: ${failed}")
endif()
