# Cross build for 64-bit ARM Linux with Debian's cross compiler and the arm64
# libraries installed beside the native ones (multiarch, `scripts/install-deps
# cross`). Programs built here run on this machine under qemu's user-mode
# emulator, which also lists the tests for ctest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Headers are shared between architectures in /usr/include; libraries and
# their CMake packages are found only under the arm64 triplet.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The emulator finds the arm64 loader where the libraries' own libc6:arm64
# put it (/lib/ld-linux-aarch64.so.1). Not the cross compiler's copy under
# /usr/aarch64-linux-gnu: that one is another glibc release than the libc the
# libraries load, and the pair spins forever in the first dlopen.
find_program(VD_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VD_QEMU_AARCH64})
