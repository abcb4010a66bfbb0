// Files the simulator reads for itself (the model table, the log, the
// plug-in's file, pictures to compare with), taken as the receiver's disk
// takes the plug-in's files: only a regular file is read. A folder, a FIFO
// or a device in its place is refused with the reason, and the open never
// waits: a FIFO put there between a look and the open is refused too.
#pragma once

#include <cstdint>
#include <string>

namespace sim
{

enum class HostFile {
	Read,     // the bytes were read
	Missing,  // nothing of that name (or a folder on the way is missing)
	NotAFile, // a folder, a FIFO, a device: the reason says which
	Failed,   // there but not readable: the reason says why
};

// The file's bytes from offset from on, at most max of them; why gets the
// reason when they are not read: what is there instead for NotAFile ("is a
// folder", "is a FIFO, not a file"), the system's word otherwise ("No such
// file or directory", "Permission denied").
HostFile readHostFile(const std::string &path, std::string *bytes, std::string *why,
                      uint64_t from = 0, uint64_t max = UINT64_MAX);

// The same open for a reader that takes a descriptor (libpng's): a
// descriptor of the regular file, or -1 with the reason.
int openHostFile(const std::string &path, HostFile *result, std::string *why);

// A file the simulator writes (a picture, the report), made or emptied and
// opened so that a FIFO with no reader in its place is refused rather than
// waited for (one with a reader, such as /dev/stdout on a pipe, is written
// to): a descriptor, or -1 with the system's reason.
int createHostFile(const std::string &path, std::string *why);
// The whole of bytes written so; false with the reason otherwise.
bool writeHostFile(const std::string &path, const std::string &bytes, std::string *why);

// A file of the receiver's disk under root, by its receiver path
// ("/ProgramFiles/Settings/FirmwareTMS.dat"), read as the disk lets the
// plug-in read it: a symbolic link that leads out of the disk is refused
// as well. The disk's counts, faults and power cut are left alone.
HostFile readDiskFile(const std::string &root, const std::string &path, std::string *bytes,
                      std::string *why);

} // namespace sim
