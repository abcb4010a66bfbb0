#!/usr/bin/env python3
"""Checks a release plug-in for the receiver: what its dynamic loader and firmware need.

    check_release.py [options] PLUGIN

The file is read with the cross readelf. It must be a position-independent MIPS32
little-endian o32 shared object whose only needed libraries are libc.so.0 and libdl.so.0,
without symbol versions, run paths, GNU hash, text relocations or start-up and shut-down work;
its undefined symbols may only be the host operations the receiver's firmware exports (each a
TAP_ pointer variable; HOST_OPERATIONS below) and the C library and dynamic-linker functions the
plug-in is allowed to use. An operation a firmware may or may not have must be looked up by name
at run time, never linked: a plug-in that needs a symbol the firmware lacks does not load at all. Its header
records must each sit alone in their own read-only section with the right size and bytes, and
the entry points must be exported.

Every violation is printed. The exit status is 0 when there is none. With --expect REGEX the
sense is turned round for testing the checker itself: the status is 0 only when there are
violations and every one of them matches REGEX.
"""
import argparse
import re
import subprocess
import sys

NEEDED = ["libc.so.0", "libdl.so.0"]

LIBC = {
    "memchr", "memcmp", "memcpy", "memmove", "memset", "strcasecmp", "strcat", "strchr",
    "strcmp", "strcpy", "strcspn", "strlen", "strncasecmp", "strncat", "strncmp", "strncpy",
    "strpbrk", "strrchr", "strspn", "strstr", "sscanf", "vsnprintf", "open", "write", "close",
}
LIBDL = {"dlopen", "dlsym", "dlerror", "dlclose"}

# What the firmware's host library exports, and nothing else.
HOST_OPERATIONS = {
    "TAP_Osd_Create", "TAP_Osd_Delete", "TAP_Osd_Sync", "TAP_Osd_FillBox",
    "TAP_Osd_DrawRectangle", "TAP_Osd_Draw3dBoxFill", "TAP_Osd_PutGd", "TAP_Osd_Copy",
    "TAP_Osd_SaveBox", "TAP_Osd_RestoreBox", "TAP_Osd_PutS", "TAP_Osd_GetW", "TAP_ExitNormal",
    "TAP_EnterNormal",
    "TAP_Hdd_Fopen", "TAP_Hdd_Fclose", "TAP_Hdd_Fread", "TAP_Hdd_Fwrite", "TAP_Hdd_Fseek",
    "TAP_Hdd_Flen", "TAP_Hdd_Exist", "TAP_Hdd_Delete", "TAP_Hdd_Create", "TAP_Hdd_ChangeDir",
    "TAP_MemAlloc", "TAP_MemFree", "TAP_MemSet", "TAP_MemCpy",
    "TAP_GetTime", "TAP_MakeMjd", "TAP_ExtractMjd", "TAP_Delay",
    "TAP_GetSystemId", "TAP_GetSystemVar", "TAP_Exit",
    "TAP_Print", "TAP_SPrint",
}

FORBIDDEN_TAGS = {
    "RPATH": "a run path",
    "RUNPATH": "a run path",
    "VERNEED": "symbol versions",
    "VERNEEDNUM": "symbol versions",
    "VERDEF": "symbol versions",
    "VERDEFNUM": "symbol versions",
    "VERSYM": "symbol versions",
    "GNU_HASH": "a GNU hash table",
    "TEXTREL": "text relocations",
    "INIT": "start-up code",
    "FINI": "shut-down code",
    "INIT_ARRAY": "start-up code",
    "INIT_ARRAYSZ": "start-up code",
    "FINI_ARRAY": "shut-down code",
    "FINI_ARRAYSZ": "shut-down code",
    "PREINIT_ARRAY": "start-up code",
    "PREINIT_ARRAYSZ": "start-up code",
}
FORBIDDEN_SECTIONS = {
    ".gnu.version": "symbol versions",
    ".gnu.version_r": "symbol versions",
    ".gnu.version_d": "symbol versions",
    ".gnu.hash": "a GNU hash table",
    ".init": "start-up code",
    ".fini": "shut-down code",
    ".init_array": "start-up code",
    ".fini_array": "shut-down code",
    ".preinit_array": "start-up code",
    ".ctors": "start-up code",
    ".dtors": "shut-down code",
    ".interp": "a program interpreter",
}

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def text_record(text, size):
    return text.encode("ascii") + bytes(size - len(text))


def header_records(program_name, description):
    """Symbol -> (section, size, check), where check(bytes) gives a complaint or None."""

    def exact(want):
        def differs(got):
            if len(got) != len(want):
                return "has %d bytes, not %d" % (len(got), len(want))
            for i, (g, w) in enumerate(zip(got, want)):
                if g != w:
                    return "differs at byte %d: 0x%02x, not 0x%02x (%r)" % (i, g, w, want)
            return None
        return differs

    def date(got):
        text = got.split(b"\0", 1)[0].decode("ascii", "replace")
        m = re.fullmatch(r"([A-Z][a-z]{2}) ([ 1-3][0-9]) ([0-9]{4})", text)
        if not m or m.group(1) not in MONTHS or not 1 <= int(m.group(2)) <= 31:
            return "holds %r, not a build date like 'May 22 2013'" % text
        return padded(got)

    def author(got):
        text = got.split(b"\0", 1)[0]
        if not text or not all(0x20 <= c < 0x7F for c in text):
            return "holds %r, not an author name" % text
        return padded(got)

    def identifier(got):
        return "is zero" if got == bytes(4) else None

    return {
        "__tap_Header__": ("._tap_header", 32, exact(b"TFAPMIPS" + (16).to_bytes(4, "little") + bytes(20))),
        "__tap_program_name__": ("._tap_program_name", 64, exact(text_record(program_name, 64))),
        "__tap_description__": ("._tap_description", 128, exact(text_record(description, 128))),
        "__tap_etc_str__": ("._tap_etcinfo", 64, date),
        "__tap_author_name__": ("._tap_author_name", 64, author),
        "__tap_ud__": ("._tap_id", 4, identifier),
    }


def padded(got):
    """The bytes after the text must be zero."""
    end = got.find(b"\0")
    if end < 0:
        return "has no terminating zero"
    if any(got[end:]):
        return "has bytes other than zero after its text"
    return None


ENTRY_POINTS = ["__TAP_Init_", "TAP_Main", "TAP_EventHandler"]


class Elf:
    def __init__(self, readelf, path):
        self.readelf, self.path = readelf, path

    def run(self, *args):
        r = subprocess.run([self.readelf, "-W", *args, self.path], capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("%s %s: %s" % (self.readelf, " ".join(args), r.stderr.strip()))
        return r.stdout

    def header(self):
        fields = {}
        for line in self.run("-h").splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                fields[key.strip()] = value.strip()
        return fields

    def dynamic(self):
        """List of (tag, value text)."""
        tags = []
        for line in self.run("-d").splitlines():
            m = re.match(r"\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*)", line)
            if m:
                tags.append((m.group(1), m.group(2)))
        return tags

    def sections(self):
        """Index -> dict(name, type, addr, size, flags)."""
        out = {}
        for line in self.run("-S").splitlines():
            m = re.match(r"\s*\[\s*(\d+)\]\s(.*)", line)
            if not m or int(m.group(1)) == 0:
                continue
            f = m.group(2).split()
            if len(f) not in (9, 10):
                raise RuntimeError("cannot read the section line %r" % line)
            out[int(m.group(1))] = {
                "name": f[0], "type": f[1], "addr": int(f[2], 16), "size": int(f[4], 16),
                "flags": f[6] if len(f) == 10 else ""}
        return out

    def dynsyms(self):
        """List of dict(name, value, size, type, bind, vis, ndx); a versioned name keeps its
        @VERSION."""
        out = []
        for line in self.run("--dyn-syms").splitlines():
            if not re.match(r"\s*\d+:", line):
                continue
            f = line.split(None, 7)
            if len(f) == 7:
                f.append("")
            if len(f) != 8:
                raise RuntimeError("cannot read the symbol line %r" % line)
            out.append({
                "value": int(f[1], 16), "size": int(f[2], 0), "type": f[3], "bind": f[4],
                "vis": f[5], "ndx": f[6], "name": f[7].split()[0] if f[7] else ""})
        return out

    def section_bytes(self, name):
        # Each line is the address, then four groups of up to four bytes in hex, padded to a
        # fixed width, then the same bytes as text (which may itself look like hex).
        data = bytearray()
        for line in self.run("-x", name).splitlines():
            m = re.match(r"\s*0x[0-9a-f]+ ", line)
            if m:
                data += bytes.fromhex(line[m.end():m.end() + 36].replace(" ", ""))
        return bytes(data)


def check(elf, program_name, description):
    problems = []
    bad = problems.append

    h = elf.header()
    if h.get("Class") != "ELF32":
        bad("class is %s, not ELF32" % h.get("Class"))
    if "little endian" not in h.get("Data", ""):
        bad("data is %s, not little endian" % h.get("Data"))
    if not h.get("Type", "").startswith("DYN"):
        bad("type is %s, not a shared object" % h.get("Type"))
    if "MIPS" not in h.get("Machine", ""):
        bad("machine is %s, not MIPS" % h.get("Machine"))
    flags = [f.strip() for f in h.get("Flags", "").split(",")[1:]]
    if "pic" not in flags:
        bad("code is not position-independent (flags %s)" % h.get("Flags"))
    if "o32" not in flags:
        bad("ABI is not o32 (flags %s)" % h.get("Flags"))
    if not {"mips32", "mips32r2"} & set(flags):
        bad("architecture is not MIPS32 (flags %s)" % h.get("Flags"))

    tags = elf.dynamic()
    needed = [re.sub(r".*\[(.*)\].*", r"\1", v) for t, v in tags if t == "NEEDED"]
    for lib in needed:
        if lib not in NEEDED:
            bad("needs %s; only %s are allowed" % (lib, " and ".join(NEEDED)))
    for lib in NEEDED:
        if lib not in needed:
            bad("does not name %s as needed" % lib)
    for t, v in tags:
        if t in FORBIDDEN_TAGS:
            bad("dynamic tag %s: %s" % (t, FORBIDDEN_TAGS[t]))
        if t == "FLAGS" and "TEXTREL" in v:
            bad("dynamic flags %s: text relocations" % v)
    if not any(t == "HASH" for t, _ in tags):
        bad("has no SysV hash table (DT_HASH)")

    sections = elf.sections()
    for s in sections.values():
        if s["name"] in FORBIDDEN_SECTIONS and s["size"] > 0:
            bad("section %s: %s" % (s["name"], FORBIDDEN_SECTIONS[s["name"]]))

    syms = elf.dynsyms()
    for s in syms:
        if "@" in s["name"]:
            bad("symbol %s is versioned" % s["name"])
        if s["ndx"] != "UND" or not s["name"]:
            continue
        name = s["name"].split("@", 1)[0]
        if name.startswith("TAP_"):
            if name not in HOST_OPERATIONS:
                bad("undefined %s is not an operation the firmware exports" % name)
        elif name not in LIBC | LIBDL:
            bad("undefined %s is not an allowed C library or dynamic-linker function" % name)

    defined = {s["name"]: s for s in syms if s["ndx"] != "UND"}
    for name in ENTRY_POINTS:
        s = defined.get(name)
        if not s or s["type"] != "FUNC" or s["bind"] != "GLOBAL" or s["vis"] != "DEFAULT":
            bad("entry point %s is not an exported function" % name)

    by_name = {s["name"]: s for s in sections.values()}
    for name, (section, size, content) in header_records(program_name, description).items():
        s = defined.get(name)
        if not s or s["type"] != "OBJECT" or s["bind"] != "GLOBAL" or s["vis"] != "DEFAULT":
            bad("header record %s is not an exported object" % name)
            continue
        if s["size"] != size:
            bad("header record %s is %d bytes, not %d" % (name, s["size"], size))
        where = sections.get(int(s["ndx"])) if s["ndx"].isdigit() else None
        if not where or where["name"] != section:
            bad("header record %s is in %s, not in %s" %
                (name, where["name"] if where else s["ndx"], section))
            continue
        if where["size"] != size or s["value"] != where["addr"]:
            bad("section %s holds more than header record %s" % (section, name))
        if "W" in where["flags"]:
            bad("section %s of header record %s is writable" % (section, name))
        data = elf.section_bytes(section)
        offset = s["value"] - where["addr"]
        complaint = content(data[offset:offset + size])
        if complaint:
            bad("header record %s %s" % (name, complaint))
    for section in {v[0] for v in header_records(program_name, description).values()}:
        if section not in by_name:
            bad("has no section %s" % section)
    return problems


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    p.add_argument("plugin")
    p.add_argument("--readelf", default="mipsel-linux-gnu-readelf")
    p.add_argument("--program-name", default="Chronavel v0.05")
    p.add_argument("--description", default="Configure DST.INI")
    p.add_argument("--expect", metavar="REGEX",
                   help="pass only if there are violations and all of them match REGEX")
    a = p.parse_args()
    try:
        problems = check(Elf(a.readelf, a.plugin), a.program_name, a.description)
    except (OSError, RuntimeError) as e:
        print("release check: %s: %s" % (a.plugin, e))
        return 2
    for line in problems:
        print("release check: %s: %s" % (a.plugin, line))
    if a.expect is None:
        if not problems:
            print("release check: %s: OK" % a.plugin)
        return 1 if problems else 0
    unexpected = [line for line in problems if not re.search(a.expect, line)]
    for line in unexpected:
        print("release check: unexpected violation: %s" % line)
    if not problems:
        print("release check: %s passed, but a violation matching %r was expected" %
              (a.plugin, a.expect))
    return 0 if problems and not unexpected else 1


if __name__ == "__main__":
    sys.exit(main())
