#!/usr/bin/env python3
"""Uses the SDK as a plug-in author who has never seen our tree would.

    stranger.py --source DIR --native-tree DIR [--mipsel-tree DIR] [--web-tree DIR]

Packs the SDK with tools/make_sdk.sh, unpacks it into an empty temporary folder, copies
examples/hello out of the unpacked SDK into another one, and builds it with nothing but the
SDK on CMake's path and a bare environment:

- natively: the build, its tapsim test (hello.keys), and the run's report, disk and screenshots
  are checked: the menu was shown, the count saved in Hello.ini, the plug-in exited, nothing
  leaked, and no file of the build names our tree;
- with --web-tree (the Emscripten tree of make web), also Hello's web page: wyvex_add_web
  builds it, and in headless Chromium it draws the screens tapsim draws of Hello;
- with --mipsel-tree, also for the receiver with the SDK's toolchain file: the build links
  Hello.tap and passes the release check (only the listed host operations, only libc.so.0 and
  libdl.so.0, exact header records), and the checker run once more by hand agrees.
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import zlib

PROGRAM_NAME = "Hello v1.0"
DESCRIPTION = "A first plug-in on the Wyvex layer"


class Failure(Exception):
    pass


def run(cmd, cwd=None, env=None):
    print("+ " + " ".join(cmd), flush=True)
    r = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True)
    sys.stdout.write(r.stdout)
    if r.returncode != 0:
        raise Failure("%s ended with %d" % (cmd[0], r.returncode))
    return r.stdout


def bare_env():
    """What a fresh shell of a stranger has: no CMake or compiler settings of ours."""
    keep = ("PATH", "HOME", "LANG", "TERM", "TMPDIR")
    return {k: v for k, v in os.environ.items() if k in keep}


def png_pixels(path):
    """(width, height, rows of RGB(A) byte strings) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("%s is not a PNG file" % path)
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise Failure("%s: PNG of depth %d colour type %d" % (path, depth, colour))
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


def lit_pixels(path):
    width, height, bpp, rows = png_pixels(path)
    return sum(1 for row in rows for x in range(width) if any(row[x * bpp:x * bpp + 3]))


def changed(a, b):
    """Bytes that differ between two pictures' rows."""
    return sum(1 for ra, rb in zip(a, b) if ra != rb for x, y in zip(ra, rb) if x != y)


def unpack(tarball, into):
    with tarfile.open(tarball) as t:
        names = t.getnames()
        top = names[0].split("/", 1)[0]
        if any(n.split("/", 1)[0] != top for n in names):
            raise Failure("the SDK does not unpack into one folder")
        t.extractall(into)
    return os.path.join(into, top)


def check_native(sdk, work, source):
    hello = os.path.join(work, "hello")
    shutil.copytree(os.path.join(sdk, "share", "wyvex", "examples", "hello"), hello)
    build = os.path.join(hello, "build")
    env = bare_env()
    run(["cmake", "-S", hello, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk,
         "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"], env=env)
    run(["cmake", "--build", build, "-j", "2"], env=env)
    run(["ctest", "--test-dir", build, "--output-on-failure"], env=env)

    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = f.read()
    if source in commands:
        raise Failure("the plug-in's build names our tree %s" % source)

    run_dir = os.path.join(build, "tapsim-tests", "hello_save")
    with open(os.path.join(run_dir, "report.json"), encoding="utf-8") as f:
        report = json.load(f)
    faults = []
    if report["plugin"]["name"] != PROGRAM_NAME or report["plugin"]["description"] != DESCRIPTION:
        faults.append("plug-in records %r" % report["plugin"])
    if not report.get("resident") or not report.get("exited"):
        faults.append("resident %s, exited %s" % (report.get("resident"), report.get("exited")))
    if report.get("exit_code") != 0 or report.get("crashed") or report.get("hung"):
        faults.append("exit code %s, crashed %s, hung %s" %
                      (report.get("exit_code"), report.get("crashed"), report.get("hung")))
    if report.get("leaked") != {"blocks": 0, "bytes": 0} or report.get("regions_left") != 0:
        faults.append("leaked %s, regions left %s" %
                      (report.get("leaked"), report.get("regions_left")))
    if report.get("keys_unplayed"):
        faults.append("keys not played: %s" % report["keys_unplayed"])
    if not any(line.endswith("Hello: saved Count=1 in Hello.ini") for line in report["log"]):
        faults.append("no log line of the save in %r" % report["log"])
    ini = os.path.join(run_dir, "disk", "ProgramFiles", "Settings", "Hello.ini")
    with open(ini, "rb") as f:
        saved = f.read()
    if b"Count=1\r\n" not in saved:
        faults.append("Hello.ini holds %r" % saved)
    shots = [os.path.join(run_dir, "steps", s) for s in sorted(os.listdir(os.path.join(run_dir, "steps")))]
    # start, Right, Right, Left, Record, Ok: the menu from the first shot on,
    # a new count after each step, the question after Record, and nothing on
    # screen once the plug-in has left.
    pictures = [png_pixels(s)[3] for s in shots]
    if len(shots) != 6 or lit_pixels(shots[0]) < 100000:
        faults.append("no menu on screen: %s" % shots)
    else:
        for before, after, what in ((0, 1, "Right"), (1, 2, "Right"), (3, 4, "Record")):
            if changed(pictures[before], pictures[after]) < 100:
                faults.append("the screen did not change on %s" % what)
        if pictures[1] != pictures[3]:
            faults.append("Right then Left did not come back to the same menu")
        if lit_pixels(shots[5]) != 0:
            faults.append("the screen is not dark after the plug-in ended")
    if faults:
        raise Failure("native run: " + "; ".join(faults))
    # The same plug-in leaving without giving its texts back: its tapsim test
    # must fail and say why.
    leaky = os.path.join(work, "leaky")
    shutil.copytree(hello, leaky, ignore=shutil.ignore_patterns("build*"))
    source = os.path.join(leaky, "Hello.cpp")
    with open(source) as f:
        text = f.read()
    with open(source, "w") as f:
        f.write(text.replace("\t\tLangUnloadStrings();\n\t\tTAP_Exit();", "\t\tTAP_Exit();"))
    build = os.path.join(leaky, "build")
    run(["cmake", "-S", leaky, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk], env=env)
    run(["cmake", "--build", build], env=env)
    r = subprocess.run(["ctest", "--test-dir", build, "--output-on-failure"], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode == 0 or "blocks held after TAP_Exit" not in r.stdout:
        sys.stdout.write(r.stdout)
        raise Failure("the tapsim test of a plug-in that leaks passed")
    print("native: Hello.tap built with the SDK alone; menu shown, Count=1 saved, exited, "
          "nothing leaked; a plug-in that leaks fails its tapsim test")


def check_web(sdk, work, source):
    """Hello's page from wyvex_add_web, and in a browser the screens tapsim draws."""
    hello = os.path.join(work, "hello")
    build = os.path.join(hello, "build")
    run(["cmake", "--build", build, "--target", "Hello_web"], env=bare_env())
    page = os.path.join(build, "Hello-web")
    for f in ("index.html", "Hello.js", "Hello.wasm", "page.js", "data/files.txt",
              "data/settings/Hello.lng", "data/DST.ini"):
        if not os.path.isfile(os.path.join(page, f)):
            raise Failure("Hello's page has no %s" % f)
    with open(os.path.join(page, "index.html")) as f:
        if PROGRAM_NAME not in f.read():
            raise Failure("Hello's page does not name %s" % PROGRAM_NAME)
    # The browser test runs with Debian's python3, which has Selenium.
    r = subprocess.run(["/usr/bin/python3", os.path.join(source, "tests", "web", "web_test.py"),
                        page, os.path.join(sdk, "bin", "tapsim"), "-", "plugin",
                        "--plugin", os.path.join(build, "Hello.tap"),
                        "--files", os.path.join(hello, "Hello.lng")],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=180)
    sys.stdout.write(r.stdout)
    if r.returncode not in (0, 77):
        raise Failure("Hello's page in the browser")
    print("web: Hello's page built with the SDK alone" +
          (" (no browser here to load it)" if r.returncode == 77 else
           "; in the browser it draws tapsim's screens"))


def check_receiver(sdk, work):
    hello = os.path.join(work, "hello")
    build = os.path.join(hello, "build-receiver")
    toolchain = os.path.join(sdk, "lib", "cmake", "Wyvex", "WyvexToolchain-mipsel.cmake")
    env = bare_env()
    run(["cmake", "-S", hello, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk,
         "-DCMAKE_TOOLCHAIN_FILE=" + toolchain], env=env)
    out = run(["cmake", "--build", build], env=env)
    if "Hello.tap: OK" not in out:
        raise Failure("the receiver build did not pass the release check")
    tap = os.path.join(build, "Hello.tap")
    run([sys.executable, os.path.join(sdk, "share", "wyvex", "check_release.py"),
         "--readelf", "mipsel-linux-gnu-readelf",
         "--program-name", PROGRAM_NAME, "--description", DESCRIPTION, tap])
    needed = run(["mipsel-linux-gnu-readelf", "-d", tap])
    libs = sorted(l.split("[", 1)[1].rstrip("]") for l in needed.splitlines() if "(NEEDED)" in l)
    if libs != ["libc.so.0", "libdl.so.0"]:
        raise Failure("Hello.tap needs %s" % libs)
    # The same plug-in with one use of the C++ runtime, which the receiver
    # lacks: its build must stop at the check.
    broken = os.path.join(work, "broken")
    shutil.copytree(hello, broken, ignore=shutil.ignore_patterns("build*"))
    with open(os.path.join(broken, "Hello.cpp"), "a") as f:
        f.write('\nextern "C" int *hello_block(void)\n{\n\treturn new int[4];\n}\n')
    build = os.path.join(broken, "build-receiver")
    run(["cmake", "-S", broken, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk,
         "-DCMAKE_TOOLCHAIN_FILE=" + toolchain], env=env)
    r = subprocess.run(["cmake", "--build", build], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    if r.returncode == 0 or "undefined _Znaj is not an allowed" not in r.stdout:
        sys.stdout.write(r.stdout)
        raise Failure("a plug-in that uses the C++ runtime built for the receiver")
    print("receiver: Hello.tap cross-built with the SDK alone and passes the release check; "
          "a plug-in that needs the C++ runtime fails it")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    p.add_argument("--source", required=True)
    p.add_argument("--native-tree", required=True)
    p.add_argument("--mipsel-tree", default="")
    p.add_argument("--web-tree", default="", help="the Emscripten tree of make web")
    a = p.parse_args()
    work = tempfile.mkdtemp(prefix="wyvex-stranger-")
    try:
        dist = os.path.join(work, "dist")
        if a.web_tree and not os.path.isfile(os.path.join(a.web_tree, "CMakeCache.txt")):
            raise Failure("no web tree in %s: make web builds it" % a.web_tree)
        tarball = run([os.path.join(a.source, "tools", "make_sdk.sh"), a.native_tree,
                       a.mipsel_tree, dist] + ([a.web_tree] if a.web_tree else [])
                      ).strip().splitlines()[-1]
        empty = os.path.join(work, "sdk")
        os.mkdir(empty)
        sdk = unpack(tarball, empty)
        check_native(sdk, work, os.path.realpath(a.source))
        if a.web_tree:
            check_web(sdk, work, os.path.realpath(a.source))
        if a.mipsel_tree:
            check_receiver(sdk, work)
    except Failure as e:
        print("SDK test: %s" % e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
