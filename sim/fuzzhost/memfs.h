// The fuzzing host's disk: the file system of hostfs.h kept in memory. A
// tree is copied in from a host folder once; every input then starts from
// that tree again at the cost of a few pointer copies (file contents are
// shared until written).
#pragma once

#include <string>

namespace sim::memfs
{

// Copies the host folder's files and folders to path (made with its
// parents); false with a message when the folder cannot be read.
bool import(const std::string &hostDir, const std::string &path, std::string *error);
// Records the tree as it is now as the state restore() goes back to.
void keep();
// The tree as keep() recorded it, every descriptor closed. Cheap when
// nothing changed since the last restore.
void restore();

} // namespace sim::memfs
