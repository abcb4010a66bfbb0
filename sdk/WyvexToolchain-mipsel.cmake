# Toolchain file for plug-ins built with the Wyvex SDK for the receiver:
#   cmake -S . -B build-receiver -DCMAKE_PREFIX_PATH=SDK \
#     -DCMAKE_TOOLCHAIN_FILE=SDK/lib/cmake/Wyvex/WyvexToolchain-mipsel.cmake
# The cross compilers of the tree that built the SDK, with packages (the SDK
# itself) also found outside the target's root.
include("${CMAKE_CURRENT_LIST_DIR}/mipsel-linux-gnu.cmake")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
