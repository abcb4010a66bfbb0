#!/usr/bin/env python3
"""Draws every screen the program shows and keeps every file it writes, so
that a change meant only to make things faster can be proven to change no
pixel and no byte.

Usage:
  screens.py BUILD_DIR OUT_DIR               write the set into OUT_DIR
  screens.py BUILD_DIR OUT_DIR --compare REF  write it, then compare it with
                                              the set in REF byte for byte

The set, all at a fixed receiver time:
  demo/            each step of the demo script (data/demo.keys) and the
                   DST.ini and Wyvex.log it leaves
  question-*/      each question (Exit, Record, green), both buttons
                   highlighted, and the answer No
  lang-N/          each of the 20 receiver languages with the shipped
                   language file: menu, an edited field, the save question
  lang20-N/        the same with a file that has all 20 languages
  gallery.png      every font, text rule and picture (tools/gallery)

Exits 1 when a run fails or, with --compare, when any file differs or is
missing on either side.
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

NOW = "2026-03-20 12:00"
LANGUAGES = 20
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

QUESTIONS = {
    "exit": "Exit Right Left Right Exit",
    "record": "Record Right Left Right Ok",
    "green": "Down Down Down Right Green Right Ok",
}
LANGUAGE_KEYS = "Down Down Down Right Down Right Record"


def tapsim(build, disk, png_dir, args):
    os.makedirs(png_dir, exist_ok=True)
    cmd = [os.path.join(build, "tapsim"), "--disk", disk, "--data", os.path.join(ROOT, "data"),
           "--now", NOW, "--png-dir", png_dir] + args
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True)
    if result.returncode != 0:
        sys.exit("screens: %s failed:\n%s" % (" ".join(cmd), result.stdout))


def keep_settings(disk, out_dir):
    settings = os.path.join(disk, "ProgramFiles", "Settings")
    for name in ("DST.ini", "Wyvex.log"):
        path = os.path.join(settings, name)
        if os.path.exists(path):
            shutil.copyfile(path, os.path.join(out_dir, name))


def lang20(build, tmp):
    path = os.path.join(tmp, "Chronavel20.lng")
    subprocess.check_call([sys.executable, os.path.join(HERE, "gen_lang20.py"), path,
                           os.path.join(ROOT, "data", "Chronavel.lng")])
    return path


def run_one(build, tmp, out, name, args, lng=None):
    disk = os.path.join(tmp, name)
    if lng:
        # Lay the demo disk out first, then put the other language file in.
        tapsim(build, disk, os.path.join(tmp, name + "-layout"), ["--keys", "Exit Ok"])
        shutil.rmtree(os.path.join(tmp, name + "-layout"))
        settings = os.path.join(disk, "ProgramFiles", "Settings")
        shutil.copyfile(lng, os.path.join(settings, "Chronavel.lng"))
        for stale in ("Wyvex.log",):
            if os.path.exists(os.path.join(settings, stale)):
                os.remove(os.path.join(settings, stale))
    target = os.path.join(out, name)
    tapsim(build, disk, target, args)
    keep_settings(disk, target)


def write_set(build, out):
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    with tempfile.TemporaryDirectory(prefix="chronavel-screens-") as tmp:
        run_one(build, tmp, out, "demo", ["--script", os.path.join(ROOT, "data", "demo.keys")])
        for name, keys in QUESTIONS.items():
            run_one(build, tmp, out, "question-" + name, ["--keys", keys])
        many = lang20(build, tmp)
        for n in range(LANGUAGES):
            run_one(build, tmp, out, "lang-%02d" % n,
                    ["--language", str(n), "--keys", LANGUAGE_KEYS])
            run_one(build, tmp, out, "lang20-%02d" % n,
                    ["--language", str(n), "--keys", LANGUAGE_KEYS], lng=many)
        gallery = os.path.join(build, "tools", "gallery")
        subprocess.check_call([gallery, os.path.join(out, "gallery.png"),
                               os.path.join(build, "Chronavel.tap")],
                              stdout=subprocess.DEVNULL)


def files(top):
    found = set()
    for base, _, names in os.walk(top):
        for n in names:
            found.add(os.path.relpath(os.path.join(base, n), top))
    return found


def compare(out, ref):
    ours, theirs = files(out), files(ref)
    bad = 0
    for name in sorted(ours | theirs):
        if name not in ours or name not in theirs:
            print("only in %s: %s" % (ref if name in theirs else out, name))
            bad += 1
        elif not filecmp.cmp(os.path.join(out, name), os.path.join(ref, name), shallow=False):
            print("differs: %s" % name)
            bad += 1
    print("%d files compared, %d identical, %d differ or are missing"
          % (len(ours | theirs), len(ours | theirs) - bad, bad))
    return bad == 0


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 4) or (len(args) == 4 and args[2] != "--compare"):
        sys.exit(__doc__)
    build, out = os.path.abspath(args[0]), os.path.abspath(args[1])
    write_set(build, out)
    print("screens: %d files in %s" % (len(files(out)), out))
    if len(args) == 4:
        return 0 if compare(out, os.path.abspath(args[3])) else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
