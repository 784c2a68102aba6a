# Cross build for the camera: 32-bit ARMv5TE, EABI, soft float.
#
# By default with Debian's armel cross toolchain and multiarch libraries. Their
# glibc (2.36) needs Linux 3.2 or later, so those programs do not run on the
# camera's 2.6.18 kernel. For the camera, name a cross toolchain whose libc
# supports that kernel, and its sysroot (which must hold TinyXML, and
# GoogleTest and libxml2 for the tests, with their pkg-config files):
#   -DKW_ARMEL_PREFIX=/opt/armv5/bin/arm-none-linux-gnueabi-  (runs <prefix>gcc, <prefix>g++, <prefix>strip)
#   -DKW_ARMEL_SYSROOT=/opt/armv5/sysroot
set(KW_ARMEL_PREFIX "arm-linux-gnueabi-" CACHE STRING "Cross toolchain's prefix: <prefix>gcc, <prefix>g++, <prefix>strip")
set(KW_ARMEL_SYSROOT "" CACHE PATH "Cross sysroot; empty for Debian's armel multiarch layout")
# The checks' own projects read this file again, with these values.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KW_ARMEL_PREFIX KW_ARMEL_SYSROOT)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER ${KW_ARMEL_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${KW_ARMEL_PREFIX}g++)
set(CMAKE_C_FLAGS_INIT "-march=armv5te")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te")

if(KW_ARMEL_SYSROOT STREQUAL "")
  set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)
  # Libraries come from Debian's armel multiarch packages.
  set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi /usr/lib/arm-linux-gnueabi)
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabi/pkgconfig:/usr/share/pkgconfig)
  # Tests run under user-mode emulation with the armel runtime that multiarch
  # installs beside the host's (/lib/ld-linux.so.3, /usr/lib/arm-linux-gnueabi).
  # The cross toolchain's own copy under /usr/arm-linux-gnueabi is for linking
  # only: its loader does not match the multiarch libc and crashes threads.
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
  # Debian's armel libxml2, for the tests only, unpacked there by
  # scripts/armel-test-libraries.sh rather than installed.
  get_filename_component(_kwTestRoot "${CMAKE_CURRENT_LIST_DIR}/../build/armel-test-root" ABSOLUTE)
  set(KW_ARMEL_TEST_ROOT "${_kwTestRoot}" CACHE PATH "Unpacked armel libraries that only the tests link")
else()
  set(CMAKE_SYSROOT ${KW_ARMEL_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH ${KW_ARMEL_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR} ${KW_ARMEL_SYSROOT}/usr/lib/pkgconfig:${KW_ARMEL_SYSROOT}/usr/share/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KW_ARMEL_SYSROOT})
  # Tests run under user-mode emulation with the sysroot's runtime.
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${KW_ARMEL_SYSROOT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_PATH} "")

# The cross binutils' strip, for `cmake --install --strip`. CMake's own search
# falls back to the host's strip, which cannot read ARM programs, when it finds
# no <prefix>strip: the name is set here whether found or not, and
# CMakeLists.txt refuses a toolchain without it once the compiler has been
# found (a missing compiler is reported first, as such).
find_program(KW_ARMEL_STRIP NAMES ${KW_ARMEL_PREFIX}strip)
if(KW_ARMEL_STRIP)
  set(CMAKE_STRIP ${KW_ARMEL_STRIP} CACHE FILEPATH "Cross toolchain's strip" FORCE)
else()
  set(CMAKE_STRIP ${KW_ARMEL_PREFIX}strip CACHE FILEPATH "Cross toolchain's strip" FORCE)
endif()
