# CLI11 (libcli11-dev) and nlohmann-json (nlohmann-json3-dev): header-only
# Debian packages in /usr/include, for tapsim and the web host. A cross tree
# (mipsel, Emscripten) looks for headers in its own root only, and must not
# see the build machine's /usr/include as a whole, whose C library headers
# are not the target's: the two libraries' folders are linked into a folder
# of the tree's own, which is all the target `header_only` adds.
find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT CLI11_INCLUDE_DIR OR NOT NLOHMANN_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "CLI11 or nlohmann-json is missing: run tools/bootstrap.sh "
    "(libcli11-dev, nlohmann-json3-dev)")
endif()
set(HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${HEADER_ONLY_DIR})
file(CREATE_LINK ${CLI11_INCLUDE_DIR}/CLI ${HEADER_ONLY_DIR}/CLI SYMBOLIC)
file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${HEADER_ONLY_DIR}/nlohmann SYMBOLIC)
add_library(header_only INTERFACE)
target_include_directories(header_only SYSTEM INTERFACE ${HEADER_ONLY_DIR})
