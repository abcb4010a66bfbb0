// The host's optional rename: a pointer variable like every host operation,
// in a library of its own so that a run can leave it out (a firmware that
// does not have it). The simulated host points it at its implementation when
// it loads the library. It renames a file of the current folder, replacing a
// file of the new name in one step; non-zero on success.
extern "C" {
__attribute__((visibility("default"))) int (*TAP_Hdd_Rename)(const char *oldName,
                                                             const char *newName) = nullptr;
}
