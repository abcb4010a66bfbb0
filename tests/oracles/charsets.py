#!/usr/bin/env python3
"""Expected values for the character-set conversion, from sources not written
here: Python's codecs for ISO 8859 and the C library's iconv for ISO 6937.

Writes charsets.inc with
  kTableBytes[]         each byte of the upper half of each table number alone,
                        with the UTF-8 the conversion must give for it: ISO
                        8859 parts 1-11 and 13-16 (part 7 as its 1987
                        edition), the broadcast form of ISO 6937 (table 0,
                        without its accents, and 12, which has no accent
                        composition)
  kAccentPairs[53]      accent byte, base letter, composed letter as UTF-8
  kByteUTF8[17][128]    the UTF-8 of the bytes 0x80 to 0xFF in each table
                        number 0 to 16 (ISO 6937 for 0 and 12), "" where the
                        table has no character
  kStrCases[]           8-bit strings with the selector that names their table
                        (every part through 0x10 0x00 N), their expected UTF-8
                        conversion and whether they hold 8-bit and UTF-8
                        characters
"""
import codecs
import ctypes
import ctypes.util
import random
import sys
import unicodedata

# ---- ISO 8859 ---------------------------------------------------------------

PARTS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16]
# The 1987 edition of part 7 did not yet have the euro, the drachma and the
# ypogegrammeni that Python's (2003) mapping has.
ISO8859_7_1987_GAPS = (0xA4, 0xA5, 0xAA)


def iso8859_char(part, byte):
    """The character of byte in part, or None when unassigned."""
    if part == 7 and byte in ISO8859_7_1987_GAPS:
        return None
    try:
        return codecs.decode(bytes([byte]), "iso8859_%d" % part)
    except UnicodeDecodeError:
        return None


# ---- ISO 6937 through iconv ---------------------------------------------------

class Iconv:
    def __init__(self, source):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                    ctypes.c_void_p, ctypes.c_void_p]
        self.cd = self.libc.iconv_open(b"UTF-32LE", source.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            sys.exit("iconv has no %s" % source)

    def decode(self, data):
        """The text of data, or None when iconv rejects any of it."""
        self.libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16 * len(data) + 16)
        inptr = ctypes.c_char_p(ctypes.addressof(inbuf))
        outptr = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(len(outbuf))
        r = self.libc.iconv(self.cd, ctypes.byref(inptr), ctypes.byref(inleft),
                            ctypes.byref(outptr), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value:
            return None
        r = self.libc.iconv(self.cd, None, None, ctypes.byref(outptr), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value:
            return None
        n = len(outbuf) - outleft.value
        return outbuf.raw[:n].decode("utf-32-le")


ISO6937 = Iconv("ISO_6937")

# Where the broadcast form differs from the C library's ISO 6937: the euro sign
# at 0xA4, HORIZONTAL BAR at 0xD0 and D WITH STROKE at 0xE2.
BROADCAST_6937 = {0xA4: 0x20AC, 0xD0: 0x2015, 0xE2: 0x0110}

# The non-spacing accents 0xC1-0xCF stand alone for these combining marks
# (0xC9 and 0xCC are not assigned).
ACCENT_MARKS = {
    0xC1: "GRAVE ACCENT", 0xC2: "ACUTE ACCENT", 0xC3: "CIRCUMFLEX ACCENT", 0xC4: "TILDE",
    0xC5: "MACRON", 0xC6: "BREVE", 0xC7: "DOT ABOVE", 0xC8: "DIAERESIS", 0xCA: "RING ABOVE",
    0xCB: "CEDILLA", 0xCD: "DOUBLE ACUTE ACCENT", 0xCE: "OGONEK", 0xCF: "CARON",
}


def iso6937_code(byte):
    if byte in BROADCAST_6937:
        return BROADCAST_6937[byte]
    if 0xC0 <= byte <= 0xCF:
        name = ACCENT_MARKS.get(byte)
        return ord(unicodedata.lookup("COMBINING " + name)) if name else 0
    text = ISO6937.decode(bytes([byte]))
    return ord(text) if text else 0


def accent_pairs():
    """Accent byte + printable ASCII base that iconv composes into one Latin-1
    letter (U+00C0..U+00FF)."""
    pairs = []
    for accent in range(0xC0, 0xD0):
        for base in range(0x20, 0x7F):
            text = ISO6937.decode(bytes([accent, base]))
            if text and len(text) == 1 and 0xC0 <= ord(text) <= 0xFF:
                pairs.append((accent, base, text))
    assert len(pairs) == 53, len(pairs)
    return pairs


# ---- random strings -------------------------------------------------------------

def table_char(table, byte):
    """The character the converter should give for an 8-bit byte, or None."""
    if byte < 0xA0:
        return chr(byte)   # C1 controls map to themselves in every table
    if table in PARTS:
        return iso8859_char(table, byte)
    code = iso6937_code(byte)
    return chr(code) if code else None


def random_utf8(rng):
    top = rng.choice([0x7FF, 0xFFFF, 0x10FFFF])
    while True:
        cp = rng.randint(0x80, top)
        if not 0xD800 <= cp <= 0xDFFF:
            return chr(cp).encode("utf-8")


def random_case(rng, table, pairs):
    """Tokens of ASCII, 8-bit bytes, UTF-8 characters and (table 0) accent
    pairs, arranged so that no valid UTF-8 sequence forms across tokens: an
    8-bit byte from 0xC0 up is never followed by a continuation byte."""
    data = bytearray()
    expected = bytearray()
    visible = True
    converted = False
    has_ansi = has_utf = False
    prev_lead = False
    for _ in range(rng.randint(1, 24)):
        kind = rng.choice(["ascii", "8bit", "8bit", "8bit", "utf8"] +
                          (["pair"] if table == 0 else []))
        if kind == "ascii":
            b = rng.randint(0x20, 0x7E)
            data.append(b)
            if visible:
                expected.append(b)
            prev_lead = False
        elif kind == "utf8":
            seq = random_utf8(rng)
            data += seq
            has_utf = True
            if visible:
                expected += seq
            prev_lead = False
        elif kind == "pair":
            accent, base, text = rng.choice(pairs)
            data += bytes([accent, base])
            has_ansi = True
            if visible:
                expected += text.encode("utf-8")
            converted = True
            prev_lead = False
        else:
            while True:
                b = rng.randint(0x80, 0xFF)
                if prev_lead and b < 0xC0:
                    continue
                if table == 0 and 0xC0 <= b <= 0xCF:
                    continue
                break
            data.append(b)
            has_ansi = has_ansi or b >= 0xA0
            ch = table_char(table, b)
            if ch is None:
                visible = False   # an unassigned byte writes NUL
            elif visible:
                expected += ch.encode("utf-8")
            converted = True
            prev_lead = b >= 0xC0
    return bytes(data), bytes(expected), converted, has_ansi, has_utf


def selector_forms(rng, table):
    """(selector bytes, default table) pairs that make the converter use table."""
    forms = [(b"", table)]
    if 5 <= table <= 15:
        forms.append((bytes([table - 4]), rng.randint(0, 255)))
    if table != 0:
        # The real form holds a NUL as its second byte; the byte is ignored.
        forms.append((bytes([0x10, 0, table]), rng.randint(0, 255)))
        forms.append((bytes([0x10, rng.randint(1, 255), table]), rng.randint(0, 255)))
    plain = [b for b in range(0x0C, 0x1F) if b not in (0x10, 0x15)]
    forms.append((bytes([rng.choice(plain)]), table))
    forms.append((bytes([0x1F, rng.randint(1, 255)]), table))
    return forms


def c_string(data):
    return '"' + "".join("\\x%02X" % b for b in data) + '"'


def main():
    rng = random.Random(6937)
    pairs = accent_pairs()
    out = ["// Generated by tests/oracles/charsets.py; do not edit.\n"]

    # An unassigned byte gives no character. Table 0's accents compose with
    # the byte after them: kAccentPairs holds those.
    out.append("struct TableByte { int table; unsigned char byte; const char *utf8; };\n")
    out.append("static const TableByte kTableBytes[] = {\n")
    for table in sorted([0, 12] + PARTS):
        for b in range(0xA0, 0x100):
            if table == 0 and 0xC0 <= b <= 0xCF:
                continue
            ch = table_char(table, b)
            out.append("\t{%d, 0x%02X, %s},\n" % (
                table, b, c_string(ch.encode("utf-8") if ch else b"")))
    out.append("};\n\n")

    out.append("static const char *const kByteUTF8[17][128] = {\n")
    for number in range(17):
        table = number if number in PARTS else 0
        row = []
        for b in range(0x80, 0x100):
            ch = table_char(table, b)
            row.append(c_string(ch.encode("utf-8")) if ch else '""')
        out.append("\t{" + ", ".join(row) + "},\n")
    out.append("};\n\n")

    out.append("struct AccentPair { unsigned char accent, base; const char *utf8; };\n")
    out.append("static const AccentPair kAccentPairs[%d] = {\n" % len(pairs))
    for accent, base, text in pairs:
        out.append("\t{0x%02X, 0x%02X, %s},\n" % (accent, base, c_string(text.encode("utf-8"))))
    out.append("};\n\n")

    # Tables 12 and 17 up use ISO 6937 without accent composition.
    tables = list(range(17)) + [17, 100, 255]
    out.append("struct StrCase { const char *source; int sourceLength; int selectorLength; "
               "int defaultTable; const char *expected; int converted; int table; "
               "int hasAnsi, hasUTF; };\n")
    out.append("static const StrCase kStrCases[] = {\n")
    for table in tables:
        for _ in range(12):
            data, expected, converted, has_ansi, has_utf = random_case(rng, table, pairs)
            for selector, default in selector_forms(rng, table):
                source = selector + data
                out.append("\t{%s, %d, %d, %d, %s, %d, %d, %d, %d},\n" % (
                    c_string(source), len(source), len(selector), default,
                    c_string(expected), int(converted), table, int(has_ansi), int(has_utf)))
    out.append("};\n")

    with open(sys.argv[1], "w") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
