#!/usr/bin/env python3
"""Checks the row counts of the defaults viewer's pages, dumped to CSV, against
counts worked out here from the defaults XML on its own.

    viewer_row_counts.py DEFAULTS.xml DUMP_FOLDER

DUMP_FOLDER holds one folder per version identifier with references.csv,
chains.csv, lists/<list>.csv, lookups/<lookup>.csv, props/<module>.<prop>.csv
(key records of occurrence 1) and arrays/<module>.<prop>.csv (table rows).
Prints one line per file checked; exits 1 on the first difference.
"""

import csv
import os
import re
import sys
import xml.etree.ElementTree as ET

WHOLE_NUMBER = re.compile(r"^[+-]?[0-9]+$")


def unescape(text):
    """The backslash escapes that can make or hide a line break."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            d = text[i + 1]
            if d in "nrtbf\\":
                out.append({"n": "\n", "r": "\r", "t": "\t", "b": "\b", "f": "\f", "\\": "\\"}[d])
                i += 2
                continue
            if d == "x" and re.match(r"[0-9A-Fa-f]{2}", text[i + 2:i + 4]):
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
        out.append(c)
        i += 1
    return "".join(out)


def lines(text):
    """Lines split at CR LF, CR or LF; a final line break adds none."""
    parts = re.split(r"\r\n|\r|\n", text or "")
    if parts and parts[-1] == "":
        parts.pop()
    return parts


def whole_number(field):
    return WHOLE_NUMBER.match(field.strip(" \t")) is not None


def key_of(line):
    return line.split("=", 1)[0]


def value_of(line):
    return line.split("=", 1)[1] if "=" in line else ""


def expected_counts(version):
    counts = {"references.csv": len(lines(unescape(version.findtext("References") or "")))}
    for m in version.iterfind("maps/map"):
        counts[os.path.join("lists", m.get("ident") + ".csv")] = len(lines(unescape(m.text or "")))
    for lk in version.iterfind("lookups/lookup"):
        shown = 0
        for line in lines(lk.text):
            for alternative in key_of(line).replace("*", "-1").split(";"):
                shown += all(whole_number(f) for f in alternative.split(","))
        counts[os.path.join("lookups", lk.get("ident") + ".csv")] = shown
    counts["chains.csv"] = len(lines(version.findtext("chains") or ""))
    for module in version.iterfind("modules/module"):
        for prop in module.iterfind("values[@ident='1']/prop"):
            name = module.get("ident") + "." + prop.get("ident") + ".csv"
            prop_lines = lines(prop.text)
            counts[os.path.join("props", name)] = sum(
                1 for line in prop_lines for a in key_of(line).split(";") if a)
            if prop.get("cols"):
                counts[os.path.join("arrays", name)] = sum(
                    1 for line in prop_lines for row in value_of(line).split(";") if row)
    return counts


def dumped_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return max(0, len(list(csv.reader(f))) - 1)


def main(defaults, dump):
    versions = ET.parse(defaults).getroot().find("versions")
    checked = 0
    for version in versions.iterfind("version"):
        folder = os.path.join(dump, version.get("ident"))
        for name, expected in sorted(expected_counts(version).items()):
            path = os.path.join(folder, name)
            # A property the viewer never lists (no entry in its tables) has no dump.
            if name.startswith(("props", "arrays")) and not os.path.exists(path):
                continue
            if not os.path.exists(path):
                print(f"{version.get('ident')}/{name}: not dumped")
                return 1
            got = dumped_rows(path)
            print(f"{version.get('ident')}/{name}: {got} rows, expected {expected}")
            if got != expected:
                return 1
            checked += 1
    print(f"{checked} files checked")
    return 0 if checked else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
