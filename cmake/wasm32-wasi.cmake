# WebAssembly for WASI preview 1, with Debian's clang, lld, wasi-libc and libc++ for wasm32
# (clang-14 on Debian 12, clang-19 on Debian 13). The module runs under node
# (build-web/quorbel) and in the page.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# The compiler: QUORBEL_WASM_CLANG names one (clang++-17, say), else the newest clang++-NN
# whose libc++ for wasm32 is installed.
if(NOT QUORBEL_WASM_CLANG)
  file(GLOB wasm_libcxx /usr/lib/llvm-*/lib/wasm32-wasi/libc++.a)
  set(wasm_versions "")
  foreach(lib IN LISTS wasm_libcxx)
    string(REGEX REPLACE "^/usr/lib/llvm-([0-9]+)/.*" "\\1" version ${lib})
    if(EXISTS /usr/bin/clang++-${version})
      list(APPEND wasm_versions ${version})
    endif()
  endforeach()
  list(SORT wasm_versions COMPARE NATURAL ORDER DESCENDING)
  list(POP_FRONT wasm_versions wasm_version)
  if(NOT wasm_version)
    message(FATAL_ERROR "make web needs clang for wasm32: on Debian 13 apt-get install clang-19 "
      "lld-19 wasi-libc libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 libclang-rt-19-dev-wasm32 "
      "binaryen (on Debian 12 the same of 14)")
  endif()
  set(QUORBEL_WASM_CLANG clang++-${wasm_version})
endif()
set(QUORBEL_WASM_CLANG ${QUORBEL_WASM_CLANG} CACHE STRING "clang++ for wasm32-wasi")
# try_compile's projects read this file again: they get the same compiler.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORBEL_WASM_CLANG)
set(CMAKE_CXX_COMPILER ${QUORBEL_WASM_CLANG})
string(REGEX REPLACE "clang\\+\\+" clang CMAKE_C_COMPILER ${QUORBEL_WASM_CLANG})
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# CMake has no platform file for WASI: ours, beside this file.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
# Debian's libc++abi for wasm32 has no exception support.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
# clang runs wasm-opt at any optimised link when one is on the PATH, and its inlining
# ignores noinline; the last -O of the link line, -O0, keeps it from running.
# The memory, 128 MiB, holds a 64 MiB answer line while it grows. It has that size
# from the start, as node 20's node:wasi keeps using the memory it saw first after
# a memory.grow, and crashes; pages never touched cost nothing.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-O0 -Wl,--initial-memory=134217728 -Wl,--max-memory=134217728")
# No GoogleTest for wasm32: the tests run natively, against the module's node host.
set(QUORBEL_GOOGLETEST_SOURCE "" CACHE PATH "GoogleTest sources")
