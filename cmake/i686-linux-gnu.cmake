# 32-bit x86 (i386): floating point on the x87 (FLT_EVAL_METHOD 2), no unsigned __int128.
set(CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CROSS_EMULATOR qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
