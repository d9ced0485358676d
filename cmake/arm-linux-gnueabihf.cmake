# 32-bit ARM Linux (ARMv7, hard float), run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORBEL_CROSS_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
