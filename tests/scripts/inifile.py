"""The first value of each key of an INI or language file, as the plug-in's
engine finds it: keys compared without case, comment lines (';' or '#') and
lines without '=' passed over, lines ended by CR LF or LF."""

import re


def read_ini(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    values = {}
    for line in re.split(r"\r\n|\n", text):
        if not line or line[0] in "#;":
            continue
        key, sep, value = line.partition("=")
        if sep and key.lower() not in values:
            values[key.lower()] = value
    return values
