# Runs binaryen's wasm-opt as make web does: WASM_OPT on INPUT with FLAGS (a list),
# writing OUTPUT. A name in Asyncify's removelist that matches no function is only a
# warning to wasm-opt; here it fails the build, as the list would quietly lose it.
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
