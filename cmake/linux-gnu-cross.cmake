# The common part of the toolchain files beside it: Debian's cross compiler
# for CMAKE_SYSTEM_PROCESSOR (package g++-<triple with dashes>), its sysroot
# under /usr/<triple>, and qemu-user to run what is built there. The emulator
# runs the test binary for ctest and the test discovery; the tests reach the
# programs through wrapper scripts that tests/CMakeLists.txt writes, since
# they start them as processes and binfmt_misc may not be set up.
set(CMAKE_SYSTEM_NAME Linux)
set(HZ_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(CMAKE_CXX_COMPILER ${HZ_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${HZ_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L makes qemu look for the dynamic loader and the libraries of a
# dynamically linked binary (the test binary) in the sysroot first.
set(CMAKE_CROSSCOMPILING_EMULATOR ${HZ_QEMU} -L /usr/${HZ_TRIPLE})
