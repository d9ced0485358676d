# Runs binaryen's wasm-opt as make web does: WASM_OPT on INPUT with FLAGS (a list),
# writing OUTPUT. A name in Asyncify's removelist that matches no function is only a
# warning to wasm-opt; here it fails the build, as the list would quietly lose it.
# wasm-opt warns only of whole names, so each pattern of REMOVED, the list as given it
# (comma-separated), is matched against INPUT's functions first, * standing for any run.
execute_process(COMMAND "${WASM_OPT}" "${INPUT}" --print-function-map
                OUTPUT_VARIABLE functions RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wasm-opt could not list the functions of ${INPUT}: ${status}")
endif()
set(functions "\n${functions}")
string(REPLACE "," ";" removed "${REMOVED}")
foreach(pattern IN LISTS removed)
  string(REGEX REPLACE "([][.+?^$|(){}\\])" "\\\\1" regex "${pattern}")
  string(REPLACE "*" "[^\n]*" regex "${regex}")
  if(NOT functions MATCHES "\n[0-9]+:${regex}\n")
    message(FATAL_ERROR "Asyncify's removelist names ${pattern}, which no function of the module is")
  endif()
endforeach()
execute_process(COMMAND "${WASM_OPT}" "${INPUT}" ${FLAGS} -o "${OUTPUT}"
                ERROR_VARIABLE said RESULT_VARIABLE status)
if(said)
  message("${said}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wasm-opt failed: ${status}")
endif()
if(said MATCHES "removelist contained a non-")
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "Asyncify's removelist names a function the module does not have")
endif()
