# Cross build for Linux on CMAKE_SYSTEM_PROCESSOR with Debian's compilers for
# QUORBEL_CROSS_TRIPLE; programs, tests among them, run under qemu-user with
# the target's libraries. Included by the toolchain file of each target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QUORBEL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUORBEL_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QUORBEL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${QUORBEL_CROSS_TRIPLE})
