// The receiver disk the benchmarks run on: the demo disk in a temporary
// folder, with the 20-language file as Chronavel.lng.
#pragma once

#include <cstddef>
#include <string>

#include "sim.h"

namespace bench
{

// Receiver language indexes: English is the first block of the 20-language
// file, Bulgarian the last.
constexpr int kEnglish = 0;
constexpr int kBulgarian = 19;

// The file's last key, which the lookups look up (the worst case of a
// search), the text strcasestr searches for it, and the longest value they
// copy.
constexpr char kLastKey[] = "bg_046";
constexpr char kLastSearch[] = "bg_046=";
constexpr size_t kMaxValue = 200;

// The value behind a strcasestr match of the last key in block, cut as the
// engine cuts it: to the line end, at most kMaxValue bytes.
void strcasestrValue(const char *block, char *value);

// The disk's root folder, made on first use and removed at exit; exits the
// program with a message when it cannot be made.
const std::string &diskRoot();
// Removes the disk's folder now, for a program that ends without running
// the destructors of its statics (std::_Exit).
void removeDisk();
// The 20-language file as it lies on the disk (receiver path and host path).
const std::string &lang20HostPath();
// A fresh receiver on that disk with the given OSD language.
void resetReceiver(int language = kEnglish);
// The built plug-in, loaded into a fresh receiver, TAP_Main run; exits the
// program with a message on failure.
void startPlugin(int language = kEnglish);

} // namespace bench
