#!/usr/bin/env python3
"""Writes the shipped defaults databases from the source tables in data/source/.

    gendefaults.py [--source DIR] [--out DIR]

The output depends on nothing but the source tables, so running it twice gives
byte-identical files. Source tables name items by their "key" column; the
generator turns keys into item indices per version, which is what the program
stores in lookups, module defaults and chain templates.
"""

import argparse
import csv
import itertools
import os
import re
import sys
from decimal import Decimal, InvalidOperation

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))

GUID_RE = re.compile(r"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
STAMP_RE = re.compile(r"^\d{14}$")

# Value lists that key module defaults and chain templates, in key order.
DEFAULT_KEY_LISTS = ("Country", "FuelTypeProduced", "FeedstockType", "ConvProduct", "ProcessType")
CHAIN_MODULES = ("FuelChain1", "FuelChain2", "Generic")


class GenError(Exception):
    pass


# ---------------------------------------------------------------------------
# Escaping, as the program's loader undoes it.

def escape_text(text, keep="", extra=""):
    out = []
    for ch in text:
        code = ord(ch)
        if ch in keep:
            out.append(ch)
        elif ch in "\b\t\n\f\r":
            out.append({"\b": "\\b", "\t": "\\t", "\n": "\\n", "\f": "\\f", "\r": "\\r"}[ch])
        elif code < 8 or code == 11 or 14 <= code < 32 or ch in "\"',;" or code == 127:
            out.append("\\x%02X" % code)
        elif ch == "\\":
            out.append("\\\\")
        elif ch in extra:
            out.append("\\x%02X" % code)
        else:
            out.append(ch)
    return "".join(out)


def escape_field(text):
    """A field inside a list item, lookup line or default cell: every character
    that separates fields anywhere in those lines is escaped too."""
    return escape_text(text, extra="\"<>|=")


def escape_whole(text):
    """Whole-text escape of References and of list texts: line breaks and commas stay."""
    return escape_text(text, keep="\r\n,", extra="<>")


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def xml_attr(text):
    return xml_text(text).replace('"', "&quot;")


# ---------------------------------------------------------------------------
# Numbers

def number(text, where):
    try:
        value = Decimal(text)
    except InvalidOperation:
        raise GenError("%s: %r is not a number" % (where, text)) from None
    if not value.is_finite():
        raise GenError("%s: %r is not a number" % (where, text))
    return value


def fmt(value):
    """Invariant decimal text without exponent or trailing zeros."""
    text = format(value, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


# ---------------------------------------------------------------------------
# Source tables

def read_csv(path):
    try:
        with open(path, newline="", encoding="utf-8") as f:
            return list(csv.DictReader(f))
    except FileNotFoundError:
        raise GenError("missing source table %s" % path) from None


def schemes_of(row):
    text = (row.get("schemes") or "").strip()
    return set(text.split()) if text else {"UK", "IE"}


class Source:
    def __init__(self, folder):
        self.folder = folder
        self.references = read_csv(os.path.join(folder, "references.csv"))
        self.files = read_csv(os.path.join(folder, "files.csv"))
        self.versions = read_csv(os.path.join(folder, "versions.csv"))
        self.pathways = read_csv(os.path.join(folder, "pathways.csv"))
        self.module_defaults = read_csv(os.path.join(folder, "module_defaults.csv"))
        self.lookup_lines = read_csv(os.path.join(folder, "lookup_lines.csv"))

        self.regimes = {}
        for row in read_csv(os.path.join(folder, "regimes.csv")):
            self.regimes.setdefault(row["regime"], {})[row["name"]] = (row["value"], row["ref"])

        self.lists = {}
        list_dir = os.path.join(folder, "lists")
        for name in sorted(os.listdir(list_dir), key=str.lower):
            if name.endswith(".csv"):
                path = os.path.join(list_dir, name)
                with open(path, newline="", encoding="utf-8") as f:
                    reader = csv.DictReader(f)
                    header = reader.fieldnames or []
                    rows = list(reader)
                for col in ("key", "guid", "item", "schemes", "ref"):
                    if col not in header:
                        raise GenError("%s: column %r missing" % (path, col))
                subcols = header[header.index("item") + 1:header.index("schemes")]
                self.lists[name[:-4]] = (subcols, rows)

        self._red = {}

    def red_rows(self, filename):
        if filename not in self._red:
            self._red[filename] = read_csv(os.path.join(self.folder, "red", filename))
        return self._red[filename]

    def red_value(self, pathway, component):
        """A published figure of a pathway row of pathways.csv, as a Decimal."""
        found = []
        for row in self.red_rows(pathway["data"]):
            if "technology" in row:
                if (row["feedstock"] == pathway["pathway"] and row["technology"] == pathway["technology"]
                        and row["component"] == component):
                    found.append(row["value"])
            elif row["pathway"] == pathway["pathway"] and row["component"] == component:
                found.append(row["value_gco2eq_per_mj"])
        if len(found) != 1:
            raise GenError("%s: %d figures for %r of %r %s" % (pathway["data"], len(found), component,
                                                                pathway["pathway"], pathway["technology"]))
        return number(found[0], pathway["data"])


# ---------------------------------------------------------------------------
# One version of one file

class Version:
    def __init__(self, src, scheme, row):
        self.src = src
        self.scheme = scheme
        self.ident = row["ident"]
        self.min_major = row["MinAppVersionMajor"]
        self.min_minor = row["MinAppVersionMinor"]
        self.regime = row["regime"]
        if self.regime not in src.regimes:
            raise GenError("version %s: unknown regime %r" % (self.ident, self.regime))
        self.where = "%s version %s" % (scheme, self.ident)

        self.ref_index = {}
        for i, ref in enumerate(src.references):
            if ref["key"] in self.ref_index:
                raise GenError("references.csv: key %r twice" % ref["key"])
            self.ref_index[ref["key"]] = i

        self.lists = {}      # name -> (subcols, rows)
        self.item_index = {}  # name -> {key: index}
        for name, (subcols, rows) in src.lists.items():
            mine = [r for r in rows if scheme in schemes_of(r)]
            keys, guids = {}, set()
            for i, r in enumerate(mine):
                where = "lists/%s.csv row %r" % (name, r["key"])
                if r["key"] in keys:
                    raise GenError("%s: key used twice" % where)
                if not GUID_RE.match(r["guid"]):
                    raise GenError("%s: %r is not an upper-case GUID" % (where, r["guid"]))
                if r["guid"] in guids:
                    raise GenError("%s: GUID %s used twice" % (where, r["guid"]))
                if not r["item"] or r["item"] != r["item"].strip():
                    raise GenError("%s: empty item text or blanks around it" % where)
                keys[r["key"]] = i
                guids.add(r["guid"])
            self.lists[name] = (subcols, mine)
            self.item_index[name] = keys

    # -- helpers ------------------------------------------------------------

    def ref(self, key, where):
        if key.startswith("$"):
            key = self.regime_value(key[1:], where)[1]
        if key not in self.ref_index:
            raise GenError("%s: unknown reference %r" % (where, key))
        return self.ref_index[key]

    def regime_value(self, name, where):
        values = self.src.regimes[self.regime]
        if name not in values:
            raise GenError("%s: regime %s has no value %r" % (where, self.regime, name))
        return values[name]

    def cell(self, text, where):
        return self.regime_value(text[1:], where)[0] if text.startswith("$") else text

    def index(self, list_name, key, where):
        if list_name not in self.item_index:
            raise GenError("%s: no value list %r" % (where, list_name))
        if key not in self.item_index[list_name]:
            raise GenError("%s: %s has no item %r in %s" % (where, list_name, key, self.where))
        return self.item_index[list_name][key]

    def column(self, list_name, key, column, where):
        subcols, rows = self.lists[list_name]
        return self.cell(rows[self.index(list_name, key, where)][column], where)

    def applies(self, row):
        regime = (row.get("regime") or "").strip()
        return self.scheme in schemes_of(row) and (not regime or regime == self.regime)

    # -- value lists ----------------------------------------------------------

    def map_lines(self, name):
        subcols, rows = self.lists[name]
        lines = []
        for r in rows:
            where = "lists/%s.csv row %r" % (name, r["key"])
            fields = [r["item"]] + [self.cell(r[c], where) for c in subcols] + [str(self.ref(r["ref"], where))]
            lines.append(r["guid"] + "=|" + "|".join(escape_field(f) for f in fields))
        return subcols + ["RefId"], lines

    # -- pathways -------------------------------------------------------------

    def pathway_groups(self):
        """Pathways of this version's regime, grouped by fuel and feedstocks, in file order."""
        groups, seen = {}, {}
        for p in self.src.pathways:
            if p["regime"] != self.regime:
                continue
            groups.setdefault((p["fuel"], p["feedstock"]), []).append(p)
            # one fuel, feedstock and process may have one set of figures only,
            # or the first default line would hide the others
            for feedstock in p["feedstock"].split():
                key = (p["fuel"], feedstock)
                if seen.setdefault(key, p["feedstock"]) != p["feedstock"]:
                    raise GenError("pathways.csv: %s from %s in two groups of %s" % (key + (self.regime,)))
        for (fuel, feedstocks), variants in groups.items():
            processes = [p["process"] for p in variants]
            if len(set(processes)) != len(processes) or ("*" in processes and len(processes) > 1):
                raise GenError("pathways.csv: %s from %s (%s) has a process twice or '*' beside others"
                               % (fuel, feedstocks, self.regime))
        return list(groups.items())

    def fallback(self, variants):
        """The variant that stands for a process the directive does not list: the
        directive's own 'not specified' figure, else the most conservative one."""
        for p in variants:
            if p["process"] in ("*", "NS"):
                return p
        return max(variants, key=self.total)

    def total(self, p):
        """The chain's total: the published figure, plus any stage the published
        total leaves out (biomethane's compression at the filling station, which
        the printed savings count)."""
        return sum((self.src.red_value(p, c) for c in p["total"].split()), Decimal(0))

    def pathway_data(self):
        """Per pathway and key: the chain's total and the stage values of its generic modules.

        The first matching default line wins and a key shorter than a line matches on
        the fields it has, so the order is: the fallback for an unknown process (also
        what a chain without process gets), then each listed process, then the
        fallback again for any process the directive does not list."""
        unknown, specific, general = [], [], []
        unknown_i = self.index("ProcessType", "UNK", "pathways.csv")
        for (fuel, feedstocks), variants in self.pathway_groups():
            where = "pathways.csv %s %s" % (fuel, feedstocks)
            fuel_i = self.index("FuelTypeProduced", fuel, where)
            feed_i = [self.index("FeedstockType", k, where) for k in feedstocks.split()]
            lhv = number(self.column("FuelTypeProduced", fuel, "FuelLHVperkg", where), where)
            fallback = self.fallback(variants)
            for p in variants:
                entry = {"pathway": p, "fuel": fuel, "lhv": lhv, "ref": self.ref(self.data_ref(p), where),
                         "total": self.total(p),
                         "stages": [(c, self.src.red_value(p, c)) for c in p["stages"].split()]}
                if p["process"] != "*":
                    proc_i = self.index("ProcessType", p["process"], where)
                    specific.append((entry, ";".join("*,%d,%d,*,%d" % (fuel_i, f, proc_i) for f in feed_i)))
                    if p is fallback:
                        unknown.append((entry, ";".join("*,%d,%d,*,%d" % (fuel_i, f, unknown_i) for f in feed_i)))
                if p is fallback:
                    general.append((entry, ";".join("*,%d,%d" % (fuel_i, f) for f in feed_i)))
        return unknown + specific + general

    def data_ref(self, p):
        if p["data"].startswith("red2009"):
            return "red2009_annexV"
        if "annexVI" in p["data"]:
            return "red2018_annexVI"
        return "red2018_annexV"

    @staticmethod
    def label(p):
        return p["pathway"] + (", " + p["technology"] if p["technology"] else "")

    # -- module defaults --------------------------------------------------------

    def modules(self):
        """module -> set number -> prop name -> (cols, lines), in a fixed order."""
        modules = {}

        def add(module, number_, prop, line):
            props = modules.setdefault(module, {}).setdefault(int(number_), {})
            props.setdefault(prop, []).append(line)

        for entry, key in self.pathway_data():
            p = entry["pathway"]
            chain = "FuelChain1" if self.liquid(entry["fuel"]) else "FuelChain2"
            detail = "published default total: " + self.label(p)
            if len(p["total"].split()) > 1:
                detail = "published default total + %s: %s" % (" + ".join(p["total"].split()[1:]), self.label(p))
            cell = "%s|C|%d|%s" % (fmt(entry["total"]), entry["ref"], escape_field(detail))
            add(chain, 1, "TotalContributionMJWhenAlone", key + "=" + cell)
            add(chain, 1, "DefaultChainCarbonIntensity", key + "=" + cell)
            for k, (component, value) in enumerate(entry["stages"], start=1):
                magnitude = "C" if component.endswith("_default") else "T"
                detail = "%s %s g CO2eq/MJ x %s MJ/kg: %s" % (component, fmt(value), fmt(entry["lhv"]),
                                                                 self.label(p))
                add("Generic", k, "TotalEmissions", "%s=%s|%s|%d|%s" % (
                    key, fmt(value * entry["lhv"]), magnitude, entry["ref"], escape_field(detail)))

        for row in self.src.module_defaults:
            if not self.applies(row):
                continue
            where = "module_defaults.csv %s/%s/%s" % (row["module"], row["set"], row["prop"])
            key = self.default_key(row["key"], where)
            value = self.cell(row["value"], where)
            if row["type"] == "number":
                number(value, where)
            elif row["type"] != "text":
                value = str(self.index(row["type"], value, where))
            add(row["module"], row["set"], row["prop"], "%s=%s|%s|%d|%s" % (
                key, escape_field(value), row["magnitude"], self.ref(row["ref"], where),
                escape_field(row["detail"])))

        for module, sets in modules.items():
            if sorted(sets) != list(range(1, len(sets) + 1)):
                raise GenError("%s: value sets of %s are not numbered 1..%d" % (self.where, module, len(sets)))
        return modules

    def default_key(self, text, where):
        alternatives = []
        for alt in text.split(";"):
            fields = alt.split(",")
            if not 3 <= len(fields) <= 5:
                raise GenError("%s: key %r needs 3 to 5 fields" % (where, alt))
            alternatives.append(",".join(
                f if f == "*" else str(self.index(DEFAULT_KEY_LISTS[i], f, where)) for i, f in enumerate(fields)))
        return ";".join(alternatives)

    def liquid(self, fuel):
        bits = int(self.column("FuelTypeProduced", fuel, "FuelTypeType", "FuelTypeProduced"))
        return bits >= 0 and bits & 1 == 1

    # -- lookups ----------------------------------------------------------------

    def lookups(self):
        """lookup -> (filter lists, lines)."""
        lookups = {}
        red09 = []
        unknown_process = self.index("ProcessType", "UNK", "RED09Chain")
        for (fuel, feedstocks), variants in self.pathway_groups():
            fallback = self.fallback(variants)
            fuel_i = self.index("FuelTypeProduced", fuel, "RED09Chain")
            for p in variants:
                procs = ["*"] if p["process"] == "*" else [str(self.index("ProcessType", p["process"], "RED09Chain"))]
                if p is fallback and p["process"] != "*":
                    procs.append(str(unknown_process))
                for proc in procs:
                    key = ";".join("%d,%d,%s" % (self.index("FeedstockType", f, "RED09Chain"), fuel_i, proc)
                                   for f in feedstocks.split())
                    red09.append("%s=1|%d|%s" % (key, self.ref(self.data_ref(p), "RED09Chain"),
                                                 escape_field(self.label(p))))
        lookups["RED09Chain"] = (["FeedstockType", "FuelTypeProduced", "ProcessType"], red09)

        for row in self.src.lookup_lines:
            if not self.applies(row):
                continue
            where = "lookup_lines.csv %s" % row["lookup"]
            lists = row["filter_lists"].split(",")
            known = lookups.setdefault(row["lookup"], (lists, []))
            if known[0] != lists:
                raise GenError("%s: filter lists differ from an earlier line" % where)
            known[1].append("%s=%s|%d|%s" % (self.lookup_key(lists, row["key"], where), escape_field(row["result"]),
                                             self.ref(row["ref"], where), escape_field(row["detail"])))
        return lookups

    def lookup_key(self, lists, text, where):
        """Item keys, "*" for any item, or "@" for every item of the list written out."""
        alternatives = []
        for alt in text.split(";"):
            fields = alt.split(",")
            if len(fields) != len(lists):
                raise GenError("%s: key %r needs %d fields" % (where, alt, len(lists)))
            choices = []
            for name, f in zip(lists, fields):
                if name not in self.lists:
                    raise GenError("%s: no value list %r" % (where, name))
                if f == "@":
                    choices.append([str(i) for i in range(len(self.lists[name][1]))])
                elif f == "*":
                    choices.append(["*"])
                else:
                    choices.append([str(self.index(name, f, where))])
            alternatives.extend(",".join(c) for c in itertools.product(*choices))
        return ";".join(alternatives)

    # -- chain templates ------------------------------------------------------------

    def chains(self):
        lines = []
        for (fuel, feedstocks), variants in self.pathway_groups():
            fuel_i = self.index("FuelTypeProduced", fuel, "chains")
            stages = max(len(p["stages"].split()) for p in variants)
            head = CHAIN_MODULES.index("FuelChain1" if self.liquid(fuel) else "FuelChain2")
            value = "1:" + ",".join([str(head)] + [str(CHAIN_MODULES.index("Generic"))] * stages)
            for f in feedstocks.split():
                lines.append("%d,*,%d,*=%s" % (fuel_i, self.index("FeedstockType", f, "chains"), value))
        return lines

    # -- XML ------------------------------------------------------------------------

    def xml(self):
        out = ['    <version ident="%s" MinAppVersionMajor="%s" MinAppVersionMinor="%s">' % (
            xml_attr(self.ident), xml_attr(self.min_major), xml_attr(self.min_minor))]
        refs = "\n".join(r["text"] for r in self.src.references)
        out.append("      <References>%s</References>" % xml_text(escape_whole(refs)))

        out.append("      <maps>")
        for name in self.lists:
            subcols, lines = self.map_lines(name)
            out.append('        <map ident="%s" subcols="%s">%s</map>' % (
                xml_attr(name), xml_attr(",".join(subcols)), xml_text(escape_whole("\n".join(lines)))))
        out.append("      </maps>")

        out.append("      <lookups>")
        for name, (lists, lines) in self.lookups().items():
            if lines:
                out.append('        <lookup ident="%s" FilterLists="%s">%s</lookup>' % (
                    xml_attr(name), xml_attr(",".join(lists)), xml_text("\n".join(lines))))
        out.append("      </lookups>")

        out.append("      <modules>")
        for module, sets in self.modules().items():
            out.append('        <module ident="%s">' % xml_attr(module))
            for number_ in sorted(sets):
                out.append('          <values ident="%d">' % number_)
                for prop, lines in sets[number_].items():
                    out.append('            <prop ident="%s">%s</prop>' % (xml_attr(prop), xml_text("\n".join(lines))))
                out.append("          </values>")
            out.append("        </module>")
        out.append("      </modules>")

        out.append('      <chains modules="%s">%s</chains>' % (
            xml_attr(",".join(CHAIN_MODULES)), xml_text("\n".join(self.chains()))))
        out.append("    </version>")
        return out


def build_file(src, file_row):
    scheme = file_row["scheme"]
    if not STAMP_RE.match(file_row["Lastmodification"]):
        raise GenError("files.csv: Lastmodification of %s is not yyyymmddhhnnss" % scheme)
    rows = [v for v in src.versions if v["scheme"] == scheme]
    if not rows:
        raise GenError("versions.csv: no version for %s" % scheme)
    idents = [v["ident"] for v in rows]
    for ident in idents:
        if not STAMP_RE.match(ident):
            raise GenError("versions.csv: ident %r of %s is not yyyymmddhhnnss" % (ident, scheme))
    if len(set(idents)) != len(idents):
        raise GenError("versions.csv: %s has an ident twice" % scheme)

    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<VYK>",
           '  <versions Lastmodification="%s" DefaultsURL="%s" UpgradeURL="%s">' % (
               xml_attr(file_row["Lastmodification"]), xml_attr(file_row["DefaultsURL"]),
               xml_attr(file_row["UpgradeURL"]))]
    for row in sorted(rows, key=lambda v: v["ident"], reverse=True):
        out.extend(Version(src, scheme, row).xml())
    out.extend(["  </versions>", "</VYK>", ""])
    return "\n".join(out)


def generate(source, out_dir):
    src = Source(source)
    # Everything is built before anything is written: a refused source leaves
    # the previous files as they were.
    texts = [(file_row["file"], build_file(src, file_row)) for file_row in src.files]
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for name, text in texts:
        path = os.path.join(out_dir, name)
        with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(path + ".tmp", path)
        written.append(path)
    return written


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(REPO, "data", "source"))
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args(argv)
    try:
        for path in generate(args.source, args.out):
            print("wrote", path)
    except GenError as e:
        print("gendefaults: " + str(e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
