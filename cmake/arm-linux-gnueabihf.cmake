# Cross build for 32-bit ARM (hard float) with Debian's cross compilers.
# Libraries come from Debian's armhf multiarch packages (libssl-dev:armhf,
# libgtest-dev:armhf); test binaries run under qemu-arm.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# The cross toolchain's own tree plus the multiarch tree under /usr, where
# the armhf -dev packages put lib/arm-linux-gnueabihf and
# include/arm-linux-gnueabihf.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /usr)

# Build tools come from the host; libraries, headers and package configs
# only from the ARM trees above (with CMAKE_LIBRARY_ARCHITECTURE steering
# the search to the arm-linux-gnueabihf multiarch dirs, never x86_64).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not hand out the host's x86_64 flags.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)

# ctest and gtest_discover_tests run the ARM binaries through qemu. They
# run on Debian's armhf multiarch runtime (libc6:armhf, libstdc++6:armhf),
# whose dynamic loader sits at /lib/ld-linux-armhf.so.3 on the host, so the
# prefix is /. The cross sysroot /usr/arm-linux-gnueabihf is only for
# linking: its ld.so is a different glibc build than the multiarch libc.so.6
# that ld.so.cache points at, and that mix crashes in pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm;-L;/)
