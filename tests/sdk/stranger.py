#!/usr/bin/env python3
"""Uses the SDK as a plug-in author who has never seen our tree would.

    stranger.py --source DIR --native-tree DIR [--mipsel-tree DIR] [--web-tree DIR]

Packs the SDK with tools/make_sdk.sh, unpacks it into an empty temporary folder, copies
examples/hello out of the unpacked SDK into another one, and builds it with nothing but the
SDK on CMake's path and a bare environment:

- natively: the build, its tapsim test (hello.keys), and the run's report, disk and screenshots
  are checked: the menu was shown, the count saved in Hello.ini, the plug-in exited, nothing
  leaked, and no file of the build (nor the SDK's layer) names our tree; examples/toggles
  likewise: its own line drawn over the menu stays through the cursor keys, its switches are
  saved, its golden pictures hold and are renewed on request, its German test finds the
  language file, and its own check waits for the run (a CTest fixture); a tapsim that cannot
  run is named as such; a font made with wyvex-mkufnt draws in tapsim;
- with --web-tree (the Emscripten tree of make web), also Hello's web page: wyvex_add_web
  builds it, and in headless Chromium it draws the screens tapsim draws of Hello;
- with --mipsel-tree, also for the receiver with the SDK's toolchain file: the build links
  Hello.tap and passes the release check (only the listed host operations, only libc.so.0 and
  libdl.so.0, exact header records), and the checker run once more by hand agrees; the
  receiver build of toggles runs its tests on the receiver's file in the SDK's mipsel tapsim
  under qemu-mipsel, installs every file the receiver needs, and the native tapsim refuses
  the receiver's file naming the build it is for.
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


def configure_receiver(sdk, source):
    """The build folder of source configured for the receiver with the SDK's toolchain file."""
    build = os.path.join(source, "build-receiver")
    toolchain = os.path.join(sdk, "lib", "cmake", "Wyvex", "WyvexToolchain-mipsel.cmake")
    run(["cmake", "-S", source, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk,
         "-DCMAKE_TOOLCHAIN_FILE=" + toolchain], env=bare_env())
    return build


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
    for lib in ("host", "mipsel"):
        path = os.path.join(sdk, "lib", lib, "libwyvex.a")
        if os.path.exists(path):
            with open(path, "rb") as f:
                if source.encode() in f.read():
                    raise Failure("the SDK's %s names our tree %s" % (path, source))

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
    # The same plug-in crashing two calls deep: the report shows both frames
    # (the simulator build keeps its unwind tables), each with its source
    # line (a build with debug information).
    crashy = os.path.join(work, "crashy")
    shutil.copytree(hello, crashy, ignore=shutil.ignore_patterns("build*"))
    source = os.path.join(crashy, "Hello.cpp")
    with open(source) as f:
        text = f.read()
    entry = 'extern "C" dword TAP_EventHandler(word event, dword param1, dword param2)\n{\n'
    text = text.replace(entry, "__attribute__((noinline)) static void writeThroughNull("
                        "volatile int *p)\n{\n\t*p = 1;\n}\n\n" + entry +
                        "\tif (event == EVT_KEY && param1 == RKEY_Blue)\n"
                        "\t\twriteThroughNull(0);\n")
    with open(source, "w") as f:
        f.write(text)
    fault_line = "Hello.cpp:%d" % (text.split("\n").index("\t*p = 1;") + 1)
    build = os.path.join(crashy, "build")
    run(["cmake", "-S", crashy, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk,
         "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], env=env)
    run(["cmake", "--build", build], env=env)
    report = os.path.join(work, "crash.json")
    subprocess.run([os.path.join(sdk, "bin", "tapsim"), "--disk", os.path.join(work, "crash-disk"),
                    "--keys", "Blue", "--report", report, os.path.join(build, "Hello.tap")],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(report) as f:
        frames = (json.load(f).get("crashed") or {}).get("backtrace") or []
    if len(frames) < 2 or "writeThroughNull" not in frames[0] or \
            not any("TAP_EventHandler" in frame for frame in frames[1:]) or \
            not frames[0].endswith(fault_line) or \
            not any("TAP_EventHandler" in frame and "Hello.cpp:" in frame for frame in frames):
        raise Failure("the crash report shows the frames %s, not %s in the first" %
                      (frames, fault_line))
    print("native: Hello.tap built with the SDK alone; menu shown, Count=1 saved, exited, "
          "nothing leaked; a plug-in that leaks fails its tapsim test; a crash shows its frames "
          "with their source lines")


def region_ink(shot, x0, y0, x1, y1):
    """The pixels of a rectangle of a shot, and how many of them are lit."""
    width, height, bpp, rows = png_pixels(shot)
    area = [rows[y][x0 * bpp:x1 * bpp] for y in range(y0, y1)]
    lit = sum(1 for row in area for x in range(x1 - x0) if any(row[x * bpp:x * bpp + 3]))
    return area, lit


def check_toggles(sdk, work):
    toggles = os.path.join(work, "toggles")
    shutil.copytree(os.path.join(sdk, "share", "wyvex", "examples", "toggles"), toggles)
    build = os.path.join(toggles, "build")
    env = bare_env()
    # An author's cache variable named like a keyword (GOLDEN) changes
    # nothing: the golden pictures below must still be compared.
    run(["cmake", "-S", toggles, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk, "-DGOLDEN=1"],
        env=env)
    run(["cmake", "--build", build, "-j", "2"], env=env)
    # Only the check: the fixture runs toggles.save before it.
    out = run(["ctest", "--test-dir", build, "--output-on-failure", "-R", "toggles.saved"],
              env=env)
    if "toggles.save " not in out or "100% tests passed" not in out:
        raise Failure("toggles.saved did not bring its run toggles.save along")
    run(["ctest", "--test-dir", build, "--output-on-failure"], env=env)

    faults = []
    steps = os.path.join(build, "tapsim-tests", "toggles_save", "steps")
    shots = sorted(os.listdir(steps))
    names = ["000-start", "001-Right", "002-Down", "003-Down", "004-Ok", "005-Up",
             "006-Record", "007-Ok"]
    if [s[:-4] for s in shots] != names:
        raise Failure("toggles.save took the shots %s" % shots)
    # The count under the buttons: 0, 1 after Right, still 1 through the
    # cursor keys' repaints, 2 after Ok, and still there under the question.
    summary = [region_ink(os.path.join(steps, s), 55, 530, 400, 560) for s in shots]
    for i in range(7):
        if summary[i][1] < 50:
            faults.append("no count under the buttons in %s" % shots[i])
    for a, b, same in ((0, 1, False), (1, 2, True), (2, 3, True), (3, 4, False), (4, 5, True),
                       (5, 6, True)):
        if (summary[a][0] == summary[b][0]) != same:
            faults.append("the count %s from %s to %s" %
                          ("changed" if not same else "did not stay", shots[a], shots[b]))
    german = os.path.join(build, "tapsim-tests", "toggles_german")
    if not os.path.isfile(os.path.join(german, "disk", "ProgramFiles", "Settings",
                                       "Toggles.lng")):
        faults.append("the German run's disk has no Toggles.lng")
    if png_pixels(os.path.join(german, "steps", "000-start.png"))[3] == \
            png_pixels(os.path.join(steps, "000-start.png"))[3]:
        faults.append("the German menu looks like the English one")
    if faults:
        raise Failure("toggles: " + "; ".join(faults))

    # A golden picture that no longer matches fails the test; renewing makes
    # it the shot again.
    golden = os.path.join(toggles, "golden", "002-Down.png")
    shutil.copy(os.path.join(toggles, "golden", "000-start.png"), golden)
    r = subprocess.run(["ctest", "--test-dir", build, "--output-on-failure", "-R",
                        "^toggles.save$"], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    if r.returncode == 0 or "differs from its golden picture" not in r.stdout:
        sys.stdout.write(r.stdout)
        raise Failure("a golden picture that differs did not fail toggles.save")
    renew = dict(env, WYVEX_UPDATE_GOLDEN="1")
    run(["ctest", "--test-dir", build, "--output-on-failure", "-R", "^toggles.save$"], env=renew)
    with open(golden, "rb") as a, open(os.path.join(steps, "002-Down.png"), "rb") as b:
        if a.read() != b.read():
            raise Failure("WYVEX_UPDATE_GOLDEN=1 did not renew golden/002-Down.png")
    run(["ctest", "--test-dir", build, "--output-on-failure", "-R", "^toggles.save$"], env=env)

    # A tapsim that cannot be started is named, not a report that is not there.
    tapsim = os.path.join(sdk, "bin", "tapsim")
    os.chmod(tapsim, 0o644)
    try:
        r = subprocess.run(["ctest", "--test-dir", build, "--output-on-failure", "-R",
                            "^toggles.german$"], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
    finally:
        os.chmod(tapsim, 0o755)
    if r.returncode == 0 or "tapsim could not run" not in r.stdout or "report.json" in r.stdout:
        sys.stdout.write(r.stdout)
        raise Failure("a tapsim that cannot run was not named as such")
    print("native: Toggles.tap built with the SDK alone; its own line stays over the menu, "
          "the switches are saved, golden pictures hold and renew, German from its own file")


# A plug-in that draws one line in a font of its own, made with wyvex-mkufnt
# and put on the disk with the plug-in's files.
BIG_CPP = r"""
#include "tapheader.h"
#include "wyvex.h"

TAP_PLUGIN_HEADER(WYVEX_PROGRAM_NAME, WYVEX_DESCRIPTION, "A stranger", 0x42494746);

static FontRecord Big;
static word Region;

extern "C" int TAP_Main(void)
{
	return FMUC_LoadFontFile("Big40.ufnt", &Big);
}

extern "C" dword TAP_EventHandler(word event, dword param1, dword param2)
{
	if (!Region) {
		Region = (word)TAP_Osd_Create(0, 0, 720, 576, 0, 0);
		TAP_Osd_FillBox(Region, 0, 0, 720, 576, 0xFF000000);
		FMUC_PutStringAA(Region, 100, 200, 700, "Größe 40", 0xFFFFFFFF, &Big, FIT_CUT,
		                 ALIGN_LEFT);
		TAP_Osd_Sync();
	} else if (event == EVT_KEY) {
		TAP_Osd_Delete(Region);
		FMUC_FreeFontFile(&Big);
		TAP_Exit();
	}
	return param1;
}
"""

# The font is made at build time and listed in FILES: the plug-in's tests
# and its install must find it built.
BIG_CMAKE = """cmake_minimum_required(VERSION 3.25)
project(Big LANGUAGES C CXX)
find_package(Wyvex 2.0 CONFIG REQUIRED)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/Big40.ufnt
  COMMAND ${WYVEX_MKUFNT} --size 40 --text ${CMAKE_CURRENT_SOURCE_DIR}/text.txt
    /usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf ${CMAKE_CURRENT_BINARY_DIR}/Big40.ufnt
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/text.txt)
wyvex_add_plugin(Big SOURCES Big.cpp PROGRAM_NAME "Big v1.0" DESCRIPTION "A font of its own"
  FILES ${CMAKE_CURRENT_BINARY_DIR}/Big40.ufnt)
enable_testing()
wyvex_add_tapsim_test(Big NAME big.draws KEYS "Ok")
wyvex_add_tapsim_test(Big NAME big.golden KEYS "Ok" GOLDEN ${CMAKE_CURRENT_SOURCE_DIR}/golden)
"""


def check_mkufnt_help(sdk):
    """wyvex-mkufnt explains itself under the name it is installed by."""
    tool = os.path.join(sdk, "bin", "wyvex-mkufnt")
    r = subprocess.run([tool, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True)
    missing = [w for w in ("usage: wyvex-mkufnt --size PX", "--chars", "--text", "--baseline",
                           "--height", "--gamma", "--verbose", "--check", "H rows", "-1..-1",
                           "widened", "cut at the top", "Exit status")
               if w not in r.stdout]
    if r.returncode != 0 or missing:
        sys.stdout.write(r.stdout)
        raise Failure("wyvex-mkufnt --help (exit %d) does not explain %s" % (r.returncode, missing))
    r = subprocess.run([tool, "--size"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       text=True)
    if r.returncode != 2 or "wyvex-mkufnt --help" not in r.stdout:
        sys.stdout.write(r.stdout)
        raise Failure("a bad wyvex-mkufnt command does not point to --help")


def check_font(sdk, work):
    check_mkufnt_help(sdk)
    big = os.path.join(work, "big")
    os.mkdir(big)
    with open(os.path.join(big, "text.txt"), "w", encoding="utf-8") as f:
        f.write("Größe 40\n")
    with open(os.path.join(big, "Big.cpp"), "w") as f:
        f.write(BIG_CPP)
    with open(os.path.join(big, "CMakeLists.txt"), "w") as f:
        f.write(BIG_CMAKE)
    build = os.path.join(big, "build")
    env = bare_env()
    run(["cmake", "-S", big, "-B", build, "-DCMAKE_PREFIX_PATH=" + sdk], env=env)
    run(["cmake", "--build", build], env=env)
    run(["ctest", "--test-dir", build, "--output-on-failure", "-E", "big.golden"], env=env)
    # A golden test before its pictures exist fails and says how to make them.
    r = subprocess.run(["ctest", "--test-dir", build, "--output-on-failure", "-R", "big.golden"],
                       env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode == 0 or "WYVEX_UPDATE_GOLDEN=1" not in r.stdout or "--update-golden" in r.stdout:
        sys.stdout.write(r.stdout)
        raise Failure("a golden test without its pictures did not name WYVEX_UPDATE_GOLDEN")
    run(["ctest", "--test-dir", build, "--output-on-failure", "-R", "big.golden"],
        env=dict(env, WYVEX_UPDATE_GOLDEN="1"))
    run(["ctest", "--test-dir", build, "--output-on-failure", "-R", "big.golden"], env=env)
    if not os.path.isfile(os.path.join(big, "golden", "000-start.png")):
        raise Failure("WYVEX_UPDATE_GOLDEN=1 wrote no golden/000-start.png")
    disk = os.path.join(big, "disk")
    run(["cmake", "--install", build, "--prefix", disk], env=env)
    if not os.path.exists(os.path.join(disk, "ProgramFiles", "Settings", "Fonts", "Big40.ufnt")):
        raise Failure("the install has no Big40.ufnt, the font the build made")
    shot = os.path.join(build, "tapsim-tests", "big_draws", "steps", "000-start.png")
    width, height, bpp, rows = png_pixels(shot)
    lit = [y for y in range(height) if any(any(rows[y][x * bpp:x * bpp + 3])
                                          for x in range(width))]
    # Capitals of a 40-pixel font stand about 26 rows high.
    if not lit or lit[-1] - lit[0] < 25 or lit[0] < 200:
        raise Failure("the 40-pixel font drew rows %s" % (lit[:1] + lit[-1:]))
    print("native: a font the build makes with wyvex-mkufnt draws in tapsim (rows %d to %d)"
          % (lit[0], lit[-1]))


def check_toggles_receiver(sdk, work):
    build = configure_receiver(sdk, os.path.join(work, "toggles"))
    env = bare_env()
    run(["cmake", "--build", build], env=env)
    out = run(["ctest", "--test-dir", build, "--output-on-failure", "-V"], env=env)
    if "qemu-mipsel" not in out or "100% tests passed, 0 tests failed out of 4" not in out:
        raise Failure("the receiver build's tests did not run the receiver's file under qemu")
    with open(os.path.join(build, "tapsim-tests", "toggles_save", "report.json")) as f:
        report = json.load(f)
    if not report["exited"] or report["plugin"]["name"] != "Toggles v1.0":
        raise Failure("the receiver's Toggles.tap under qemu: %r" % report["plugin"])
    disk = os.path.join(work, "receiver-disk")
    run(["cmake", "--install", build, "--prefix", disk], env=env)
    files = sorted(os.path.relpath(os.path.join(d, f), disk)
                   for d, _, fs in os.walk(disk) for f in fs)
    want = ["ProgramFiles/Settings/Fonts/Calibri_%s.ufnt" % n
            for n in ("10", "12", "14", "16", "18", "20", "20B")]
    want += ["ProgramFiles/Settings/Fonts/OFL.txt", "ProgramFiles/Settings/Toggles.lng",
             "ProgramFiles/Toggles.tap"]
    if files != sorted(want):
        raise Failure("the receiver's install has %s" % files)
    r = subprocess.run([os.path.join(sdk, "bin", "tapsim"), "--disk",
                        os.path.join(work, "wrong-disk"), os.path.join(build, "Toggles.tap")],
                       env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 2 or "this is the receiver build's file" not in r.stdout:
        sys.stdout.write(r.stdout)
        raise Failure("the native tapsim did not name the receiver's file as such")
    print("receiver: Toggles.tap's tests run on the receiver's file under qemu-mipsel; "
          "the install names every file of the receiver")


def check_sdk_md(sdk):
    """SDK.md's function list: every heading has functions, each function under its own
    subsystem; its icon table has every icon, by the name the header gives it."""
    with open(os.path.join(sdk, "SDK.md"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    faults = []
    start = lines.index("## The layer's functions")
    heading, listed = None, {}
    for line in lines[start:]:
        if line.startswith("## ") and heading:
            break
        if line.startswith("**") and line.endswith("**") and ":" in line:
            heading = line.strip("*")
            listed[heading] = []
        elif line.startswith("- `") and heading:
            listed[heading].append(line[3:].split("`")[0])
    for h, names in listed.items():
        if not names:
            faults.append("the heading %s lists nothing" % h)
    for name, h in (("StrToUTF8", "Text encoding: character sets and UTF-8"),
                    ("OSDMenuSetPaintCallback", "OSD menu: rendering"),
                    ("HDD_TAP_GetCurrentDir", "Settings files: directory stack")):
        if name not in listed.get(h, []):
            faults.append("%s is not listed under %s" % (name, h))
    icons = [l for l in lines if l.startswith("| ") and "`WYVEX_ICON_" in l]
    if len(icons) != 56 or "| 31 | `WYVEX_ICON_OK` | OK key | 40 x 20 |" not in icons:
        faults.append("the icon table has %d rows" % len(icons))
    if faults:
        raise Failure("SDK.md: " + "; ".join(faults))


def check_web(sdk, work, source):
    """Hello's page from wyvex_add_web, and in a browser the screens tapsim draws."""
    hello = os.path.join(work, "hello")
    build = os.path.join(hello, "build")
    run(["cmake", "--build", build, "--target", "Hello_web"], env=bare_env())
    page = os.path.join(build, "Hello-web")
    for f in ("index.html", "Hello.js", "Hello.wasm", "page.js", "data/files.txt",
              "data/settings/Hello.lng"):
        if not os.path.isfile(os.path.join(page, f)):
            raise Failure("Hello's page has no %s" % f)
    with open(os.path.join(page, "index.html")) as f:
        html = f.read()
    if PROGRAM_NAME not in html:
        raise Failure("Hello's page does not name %s" % PROGRAM_NAME)
    # The page is Hello's: its data is the author's files and a demo disk of
    # no other plug-in's (the model table and the fonts with their licence).
    with open(os.path.join(page, "data", "files.txt")) as f:
        data = sorted(f.read().split())
    want = sorted(["FirmwareTMS.dat", "fonts/FONTLOG.txt", "fonts/OFL.txt",
                   "settings/Hello.lng"] +
                  ["fonts/Calibri_%s.ufnt" % n for n in ("10", "12", "14", "16", "18", "20", "20B")])
    if data != want:
        raise Failure("Hello's page ships %s" % data)
    with open(os.path.join(page, "data", "FirmwareTMS.dat"), "rb") as f:
        models = f.read()
    if "chronavel" in html.lower() or b"Chronavel" in models or b"CHV-" in models:
        raise Failure("Hello's page names Chronavel (its page or its model table)")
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
    build = configure_receiver(sdk, hello)
    env = bare_env()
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
    build = configure_receiver(sdk, broken)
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
        check_sdk_md(sdk)
        check_native(sdk, work, os.path.realpath(a.source))
        check_toggles(sdk, work)
        check_font(sdk, work)
        if a.web_tree:
            check_web(sdk, work, os.path.realpath(a.source))
        if a.mipsel_tree:
            check_receiver(sdk, work)
            check_toggles_receiver(sdk, work)
    except Failure as e:
        print("SDK test: %s" % e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
