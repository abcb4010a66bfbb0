#!/usr/bin/env python3
"""Writes a language file with all 20 receiver languages, 47 texts each.

Usage: gen_lang20.py OUTPUT [SOURCE]

SOURCE (default: the repository's data/Chronavel.lng) gives the texts of the
languages it has; every other language gets a stand-in made from the English
text in that language's script, so that the file has the size, the key order
and the byte mix of a fully translated one. Languages follow the receiver's
language index, so the last language's keys are the last lines of the file.
"""
import os
import re
import sys

CODES = ["en", "fr", "de", "it", "es", "ar", "el", "tr", "da", "sv",
         "no", "nl", "ru", "pl", "fa", "fi", "sk", "th", "cs", "bg"]
NAMES = {
    "en": "English", "fr": "Français", "de": "Deutsch", "it": "Italiano", "es": "Español",
    "ar": "العربية", "el": "Ελληνικά", "tr": "Türkçe", "da": "Dansk", "sv": "Svenska",
    "no": "Norsk", "nl": "Nederlands", "ru": "Русский", "pl": "Polski", "fa": "فارسی",
    "fi": "Suomi", "sk": "Slovenčina", "th": "ไทย", "cs": "Čeština", "bg": "Български",
}
COUNT = 47

LATIN = "abcdefghijklmnopqrstuvwxyz"
SCRIPTS = {
    "ru": "абцдефгхийклмнопярстуввхыз",
    "bg": "абцдефгхийклмнопярстуввхъз",
    "el": "αβψδεφγηιξκλμνοπ;ρστθωςχυζ",
    "ar": "ابتدهفغحيجكلمنوقرسشطعصخيزض",
    "fa": "ابپدهفگحیجکلمنوقرسشطعصخیزژ",
    "th": "กบจดเฟงหิชคลมนอปรรสตุวววยซ",
}
ACCENTS = {
    "tr": {"c": "ç", "g": "ğ", "i": "ı", "o": "ö", "s": "ş", "u": "ü"},
    "da": {"a": "å", "e": "æ", "o": "ø"},
    "sv": {"a": "å", "e": "ä", "o": "ö"},
    "no": {"a": "å", "e": "æ", "o": "ø"},
    "pl": {"a": "ą", "c": "ć", "e": "ę", "l": "ł", "n": "ń", "s": "ś", "z": "ż"},
    "fi": {"a": "ä", "o": "ö"},
    "sk": {"a": "á", "c": "č", "e": "é", "l": "ľ", "n": "ň", "t": "ť", "z": "ž"},
    "cs": {"c": "č", "e": "ě", "r": "ř", "s": "š", "u": "ů", "z": "ž"},
}


def read_source(path):
    texts = {}
    with open(path, encoding="utf-8", newline="") as f:
        for line in f.read().splitlines():
            m = re.match(r"([a-z]{2})_(\d{3})=(.*)$", line)
            if m:
                texts.setdefault(m.group(1), {})[int(m.group(2))] = m.group(3)
    return texts


def stand_in(code, text):
    if code in SCRIPTS:
        table = str.maketrans(LATIN + LATIN.upper(), SCRIPTS[code] * 2)
        return text.translate(table)
    accents = ACCENTS.get(code, {})
    return "".join(accents.get(c, c) for c in text)


def main():
    # An option is no file name: "--help" once left a file of that name.
    if len(sys.argv) not in (2, 3) or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[2] if len(sys.argv) == 3 else os.path.join(here, "..", "data",
                                                                  "Chronavel.lng")
    texts = read_source(source)
    english = texts["en"]
    lines = ["; Chronavel texts for all 20 receiver languages, UTF-8.",
             "; Languages without a translation carry the English text in their script."]
    for code in CODES:
        lines += ["", "; " + NAMES[code]]
        own = texts.get(code, {})
        for i in range(COUNT):
            text = own.get(i) or stand_in(code, english[i])
            lines.append("%s_%03d=%s" % (code, i, text))
    data = ("\r\n".join(lines) + "\r\n").encode("utf-8")
    tmp = sys.argv[1] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, sys.argv[1])


if __name__ == "__main__":
    main()
