# The WebAssembly System Interface, which this CMake does not know: programs are .wasm
# modules, and static libraries as on Unix.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
