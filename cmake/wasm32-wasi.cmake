# WebAssembly for WASI preview 1, with Debian's clang-14, lld-14, wasi-libc and libc++ for
# wasm32. The module runs under node (build-web/quorbel) and in the page.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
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
