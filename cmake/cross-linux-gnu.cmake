# Shared by the cross builds for other Linux machines, with Debian's g++-<triple>. Each
# target's toolchain file sets CROSS_TRIPLE, CMAKE_SYSTEM_PROCESSOR and CROSS_EMULATOR,
# then includes this. The programs are linked statically, so qemu-user runs them without
# the other machine's system root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLE}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_EMULATOR})
# Libraries and packages come from the other machine's side only, never the build
# machine's; static ones, as the programs are static.
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
