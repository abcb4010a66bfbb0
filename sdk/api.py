#!/usr/bin/env python3
"""The declarations a plug-in builds against (wyvex.h and tapheader.h), as a list, and the check
that holds them to the list of the last release.

    api.py list  --include DIR [--include DIR ...] [--output FILE]
    api.py check --include DIR [--include DIR ...] --releases DIR

The list has one line per declaration, sorted: every function with its type, every global, every
typedef, every enumeration constant and object-like macro with its value, every function-like
macro with its parameters, and every field of a record with its type. clang reads the headers
(its AST, so that a declaration is seen as the compiler sees it); the firmware's and the host's
headers (firmware.h, tap.h) and the C library's are left out.

The releases folder holds one list per release, wyvex-MAJOR.MINOR.PATCH.api, written by
`api.py list` when that version is released. The check compares the header's version
(WYVEX_VERSION) and declarations with the newest list there:
  - a declaration that went or changed (a field of a record excepted) needs a new major version;
  - a new declaration, or a record's field added, gone or changed, needs a newer version;
  - the same declarations may keep the version;
  - the version never goes back.
Exit status 0 when the header keeps these rules, 1 with the differences when not.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

# What a plug-in includes; the firmware's records and the host's operations
# (which follow the firmware) are subtracted.
CHECKED = ["wyvex.h", "tapheader.h"]
BASELINE = ["firmware.h", "tap.h", "stdarg.h", "stddef.h", "stdint.h"]
VERSION_MACROS = {"WYVEX_VERSION", "WYVEX_VERSION_MAJOR", "WYVEX_VERSION_MINOR",
                  "WYVEX_VERSION_PATCH"}


def clang(includes, headers, *flags):
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as f:
        for h in headers:
            f.write("#include <%s>\n" % h if h.startswith("std") else '#include "%s"\n' % h)
        name = f.name
    try:
        command = ["clang++", "-x", "c++", "-std=c++17", "-fsyntax-only"]
        command += ["-I" + d for d in includes] + list(flags) + [name]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit("api.py: clang++ cannot read %s:\n%s" % (", ".join(headers), result.stderr))
        return result.stdout
    finally:
        os.unlink(name)


def enum_value(node):
    """The value of an enumeration constant given by its initializer, or None."""
    for child in node.get("inner", []):
        if "value" in child and child.get("kind") == "ConstantExpr":
            return int(child["value"])
        found = enum_value(child)
        if found is not None:
            return found
    return None


def walk(nodes, out):
    for node in nodes:
        kind, name = node.get("kind"), node.get("name")
        if kind == "LinkageSpecDecl":
            walk(node.get("inner", []), out)
        elif kind == "FunctionDecl":
            out.append(("function", name, node["type"]["qualType"]))
        elif kind == "VarDecl":
            out.append(("global", name, node["type"]["qualType"]))
        elif kind == "TypedefDecl":
            out.append(("typedef", name, node["type"]["qualType"]))
        elif kind == "EnumDecl":
            value = -1
            for c in node.get("inner", []):
                if c.get("kind") == "EnumConstantDecl":
                    given = enum_value(c)
                    value = value + 1 if given is None else given
                    out.append(("constant", c["name"], str(value)))
        elif kind in ("CXXRecordDecl", "RecordDecl") and name and node.get("completeDefinition"):
            for c in node.get("inner", []):
                if c.get("kind") == "FieldDecl":
                    width = ""
                    if any(x.get("kind") == "ConstantExpr" for x in c.get("inner", [])):
                        width = " : %d" % enum_value(c)
                    out.append(("field", "%s.%s" % (name, c.get("name", "")),
                                c["type"]["qualType"] + width))


def declarations(includes, headers):
    ast = json.loads(clang(includes, headers, "-Xclang", "-ast-dump=json"))
    out = []
    walk(ast.get("inner", []), out)
    macros = clang(includes, headers, "-E", "-dM")
    for line in macros.splitlines():
        m = re.match(r"#define (\w+)(\([^)]*\))?(?: (.*))?$", line)
        if not m or m.group(1).startswith("__"):
            continue
        if m.group(2):
            out.append(("macro", m.group(1), m.group(2)))
        else:
            out.append(("constant", m.group(1), " ".join((m.group(3) or "").split())))
    return out


def public_list(includes):
    """The lines of the checked headers' declarations, sorted, and the header's version."""
    base = {(k, n) for k, n, _ in declarations(includes, BASELINE)}
    lines = set()
    version = None
    for kind, name, detail in declarations(includes, BASELINE + CHECKED):
        if name == "WYVEX_VERSION":
            version = detail.strip('"')
        if (kind, name) in base or name in VERSION_MACROS:
            continue
        lines.add("%s %s: %s" % (kind, name, detail))
    if not version:
        sys.exit("api.py: the headers define no WYVEX_VERSION")
    return version, sorted(lines)


def parse_version(text):
    m = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)", text)
    if not m:
        sys.exit("api.py: %r is no version MAJOR.MINOR.PATCH" % text)
    return tuple(int(x) for x in m.groups())


def last_release(folder):
    releases = []
    for name in os.listdir(folder):
        m = re.fullmatch(r"wyvex-(\d+\.\d+\.\d+)\.api", name)
        if m:
            releases.append((parse_version(m.group(1)), os.path.join(folder, name)))
    if not releases:
        sys.exit("api.py: no release list wyvex-X.Y.Z.api in %s" % folder)
    return max(releases)


def read_list(path):
    with open(path, encoding="utf-8") as f:
        return [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]


def keyed(lines):
    return {l.split(": ", 1)[0]: l for l in lines}


def check(version, lines, released_version, released_lines):
    """The faults, each a line of text; none when the version tells every change."""
    now, then = keyed(lines), keyed(released_lines)
    gone = [then[k] for k in sorted(then) if k not in now]
    added = [now[k] for k in sorted(now) if k not in then]
    changed = [(then[k], now[k]) for k in sorted(now) if k in then and now[k] != then[k]]
    breaking = [l for l in gone if not l.startswith("field ")]
    breaking += [b for a, b in changed if not a.startswith("field ")]
    v, r = parse_version(version), parse_version(released_version)
    shown = "%d.%d.%d" % r
    faults = []
    if v < r:
        faults.append("the version %s is older than the last release's, %s" % (version, shown))
    if breaking and v[0] <= r[0]:
        faults.append("declarations went or changed since %s, so the version must be %d.0.0 "
                      "(it is %s):" % (shown, r[0] + 1, version))
        faults += ["  gone:    %s" % l for l in gone if not l.startswith("field ")]
        faults += ["  was:     %s\n  now:     %s" % (a, b) for a, b in changed
                   if not a.startswith("field ")]
    elif (added or gone or changed) and v <= r:
        faults.append("the declarations differ from %s's, so the version must be newer "
                      "(it is %s):" % (shown, version))
        faults += ["  new:     %s" % l for l in added]
        faults += ["  gone:    %s" % l for l in gone]
        faults += ["  was:     %s\n  now:     %s" % (a, b) for a, b in changed]
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("action", choices=["list", "check"])
    parser.add_argument("--include", action="append", required=True,
                        help="a folder of the headers (include/ and host/)")
    parser.add_argument("--output", help="list: the file to write (default: standard output)")
    parser.add_argument("--releases", help="check: the folder of the release lists")
    args = parser.parse_args()
    version, lines = public_list(args.include)
    if args.action == "list":
        text = "# wyvex %s: the declarations of wyvex.h and tapheader.h\n" % version
        text += "".join(l + "\n" for l in lines)
        if args.output:
            with open(args.output, "w", encoding="utf-8") as f:
                f.write(text)
        else:
            sys.stdout.write(text)
        return 0
    if not args.releases:
        parser.error("check needs --releases")
    released, path = last_release(args.releases)
    faults = check(version, lines, "%d.%d.%d" % released, read_list(path))
    if faults:
        print("wyvex.h against %s:" % os.path.basename(path))
        print("\n".join(faults))
        return 1
    print("wyvex.h %s keeps the promises of %s (%d declarations)"
          % (version, os.path.basename(path), len(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
