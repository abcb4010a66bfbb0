#!/usr/bin/env python3
"""The SDK's CMake functions read nothing of their caller's: an author's project that calls every
wyvex_* function with every keyword is configured once as it is, and once for each keyword with
variables of the keyword's name (and the names a function might parse it into) set in the
author's scope and in the cache (-DGOLDEN=1); what the configure writes (the tests, their run
scripts, the install, the web page's commands) must be the same every time.

    cmake_scope.py --native-tree BUILD [--web-tree BUILD_WEB]
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

KEYWORDS = {
    "wyvex_add_plugin": ["SOURCES", "PROGRAM_NAME", "DESCRIPTION", "FILES"],
    "wyvex_add_web": ["SHOW"],
    "wyvex_add_tapsim_test": ["NAME", "SCRIPT", "KEYS", "ARGS", "GOLDEN", "STAYS_RESIDENT"],
}
# Names a function body might read before it sets them: a cache variable of
# such a name shows through set(x) (which unsets x).
LOCALS = ["files", "sources", "flags", "objects", "compile", "items", "args", "golden", "script",
          "content", "defines", "out", "stamp", "fonts", "expectExit", "WYVEX_WEB_LINK_OPTIONS",
          "_WYVEX_GOLDEN", "WEB_FILE", "WEB_TITLE"]

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(Scope LANGUAGES C CXX)
include(${CMAKE_CURRENT_SOURCE_DIR}/author.cmake)
find_package(Wyvex 2.0 CONFIG REQUIRED)
wyvex_add_plugin(Scope SOURCES Scope.cpp PROGRAM_NAME "Scope v1.0" DESCRIPTION "Every keyword"
  FILES Scope.ini)
wyvex_add_web(Scope SHOW Scope.ini)
enable_testing()
wyvex_add_tapsim_test(Scope NAME scope.all SCRIPT scope.keys KEYS "0 Ok" ARGS --model 0x5A04
  GOLDEN golden)
wyvex_add_tapsim_test(Scope NAME scope.stays KEYS "Exit" STAYS_RESIDENT)
"""

SOURCE = """#include "tapheader.h"
#include "wyvex.h"
TAP_PLUGIN_HEADER(WYVEX_PROGRAM_NAME, WYVEX_DESCRIPTION, "A stranger", 0x53434F50);
extern "C" int TAP_Main(void) { return 1; }
extern "C" dword TAP_EventHandler(word event, dword param1, dword param2) { return param1; }
"""


def configure(project, build, sdk, author, cache):
    with open(os.path.join(project, "author.cmake"), "w") as f:
        f.write(author)
    shutil.rmtree(build, ignore_errors=True)
    command = ["cmake", "-S", project, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk]
    command += ["-D%s=%s" % kv for kv in cache]
    r = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.exit("configure failed with %s:\n%s" % (author.strip(), r.stdout))
    written = {}
    patterns = ["CTestTestfile.cmake", "cmake_install.cmake", "CMakeFiles/wyvex-*.cmake",
                "Scope-web/index.html", "CMakeFiles/Scope*.dir/build.make",
                "CMakeFiles/Scope*.dir/flags.make"]
    for pattern in patterns:
        for path in sorted(glob.glob(os.path.join(build, pattern))):
            with open(path, encoding="utf-8", errors="replace") as f:
                written[os.path.relpath(path, build)] = f.read()
    return written


def differences(base, other):
    out = []
    for name in sorted(set(base) | set(other)):
        if base.get(name) != other.get(name):
            a = (base.get(name) or "").splitlines()
            b = (other.get(name) or "").splitlines()
            lines = [l for l in b if l not in a][:3] or ["(missing or shorter)"]
            out.append("%s: %s" % (name, " | ".join(lines)))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native-tree")
    parser.add_argument("--web-tree")
    parser.add_argument("--sdk", help="an unpacked SDK to use instead of the trees' install")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="wyvex-scope-")
    try:
        sdk = args.sdk or os.path.join(work, "sdk")
        trees = [] if args.sdk else [args.native_tree]
        if not args.sdk and args.web_tree and os.path.exists(os.path.join(args.web_tree, "cmake_install.cmake")):
            trees.append(args.web_tree)
        for tree in trees:
            subprocess.run(["cmake", "--install", tree, "--component", "sdk", "--prefix", sdk],
                           check=True, stdout=subprocess.DEVNULL)
        project = os.path.join(work, "scope")
        os.makedirs(os.path.join(project, "golden"))
        files = {"CMakeLists.txt": PROJECT, "Scope.cpp": SOURCE, "Scope.ini": "a=1\r\n",
                 "scope.keys": "Ok\n"}
        for name, text in files.items():
            with open(os.path.join(project, name), "w") as f:
                f.write(text)
        build = os.path.join(work, "build")
        base = configure(project, build, sdk, "", [])
        if not any("WYVEX_RUN_GOLDEN [==[%s/golden]==]" % project in t for t in base.values()):
            sys.exit("the plain configure wrote no golden folder into a run script")
        faults = []
        cases = [("%s %s" % (f, k), [k, "ARG_" + k, "_wyvex_arg_" + k])
                 for f, ks in KEYWORDS.items() for k in ks]
        cases.append(("the functions' locals", LOCALS))
        for what, names in cases:
            author = "".join('set(%s "1")\n' % n for n in names)
            cache = [(n, "1") for n in names]
            diff = differences(base, configure(project, build, sdk, author, cache))
            if diff:
                faults.append("%s: the author's variables %s changed %s"
                              % (what, ", ".join(names), "; ".join(diff)))
            else:
                print("%s: immune to %s" % (what, ", ".join(names)))
        if faults:
            print("\n".join(faults))
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
