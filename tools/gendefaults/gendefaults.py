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

# Module kinds and the kinds that may follow each, as the program links them
# (a depot or generic module may be followed by any process module).
KINDS = {"FuelChain1": 5, "FuelChain2": 6, "CropProduction1": 8, "CropProduction2": 9, "DryingStorage": 10,
         "FeedstockTrans": 12, "LiquidFuelTrans": 13, "GaseousFuelTrans": 14, "Conversion1": 16,
         "Conversion2": 17, "Conversion3": 18, "ConversionETBE": 19, "BlendingDepot": 21, "FillingStation": 22,
         "Generic": 23}
ANY_MODULE = {8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23}
FOLLOWERS = {5: {8, 9, 12, 16, 23}, 6: {8, 9, 12, 23}, 8: {10, 12, 23}, 9: {12, 23},
             10: {12, 16, 17, 18, 19, 23}, 12: {10, 12, 16, 17, 18, 21, 23}, 13: {13, 16, 19, 21, 22, 23},
             14: {14, 18, 21, 22, 23}, 16: {12, 13, 16, 23}, 17: {13, 23}, 18: {14, 16, 18, 23},
             19: {13, 23}, 21: ANY_MODULE, 22: set(), 23: ANY_MODULE}
STAGES = ("eec", "ep", "etd")

# Units a factor may be given in, and the factor to kg per kg or kg per MJ.
FACTOR_UNITS = {"g/kg": Decimal("0.001"), "g/MJ": Decimal("0.001"), "kg/kg": Decimal(1), "kg/MJ": Decimal(1),
                "t/MWh": Decimal(1) / Decimal("3.6")}
SIGNIFICANT = 12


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


def significant(value):
    """A computed figure kept to SIGNIFICANT digits: the files stay readable and
    the same on every machine."""
    if value == 0:
        return Decimal(0)
    return value.quantize(Decimal(1).scaleb(value.adjusted() - SIGNIFICANT + 1))


class Expression:
    """Arithmetic over decimal numbers, factors (%key), values of the regime
    ($name) and named figures (@name): + - * / and parentheses, nothing else."""

    TOKEN = re.compile(r"\s*(?:(\d+(?:\.\d*)?(?:[eE][-+]?\d+)?|\.\d+)|([%@$][A-Za-z_][A-Za-z0-9_]*)|(.))")

    def __init__(self, text, resolve, where):
        self.where = where
        self.resolve = resolve
        self.tokens = []
        for m in self.TOKEN.finditer(text):
            if m.group(1):
                self.tokens.append(("num", Decimal(m.group(1))))
            elif m.group(2):
                self.tokens.append(("ref", m.group(2)))
            elif m.group(3) and not m.group(3).isspace():
                if m.group(3) not in "+-*/()":
                    raise GenError("%s: %r is not allowed in %r" % (where, m.group(3), text))
                self.tokens.append(("op", m.group(3)))
        self.text = text
        self.pos = 0

    def value(self):
        result = self.sum()
        if self.pos != len(self.tokens):
            raise GenError("%s: cannot read %r" % (self.where, self.text))
        return result

    def peek(self):
        return self.tokens[self.pos] if self.pos < len(self.tokens) else (None, None)

    def sum(self):
        value = self.product()
        while self.peek() in (("op", "+"), ("op", "-")):
            op = self.tokens[self.pos][1]
            self.pos += 1
            value = value + self.product() if op == "+" else value - self.product()
        return value

    def product(self):
        value = self.unary()
        while self.peek() in (("op", "*"), ("op", "/")):
            op = self.tokens[self.pos][1]
            self.pos += 1
            right = self.unary()
            if op == "/" and right == 0:
                raise GenError("%s: division by zero in %r" % (self.where, self.text))
            value = value * right if op == "*" else value / right
        return value

    def unary(self):
        if self.peek() == ("op", "-"):
            self.pos += 1
            return -self.unary()
        kind, token = self.peek()
        self.pos += 1
        if kind == "num":
            return token
        if kind == "ref":
            value = self.resolve(token)
            if value is None:
                raise GenError("%s: %s has no figure for this version" % (self.where, token))
            return value
        if (kind, token) == ("op", "("):
            value = self.sum()
            if self.peek() != ("op", ")"):
                raise GenError("%s: missing ')' in %r" % (self.where, self.text))
            self.pos += 1
            return value
        raise GenError("%s: cannot read %r" % (self.where, self.text))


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
        self.stage_captions = {}
        for row in read_csv(os.path.join(folder, "stages.csv")):
            if row["component"] in self.stage_captions or not row["caption"].strip():
                raise GenError("stages.csv: %r twice or without caption" % row["component"])
            self.stage_captions[row["component"]] = row["caption"]
        self.module_defaults = read_csv(os.path.join(folder, "module_defaults.csv"))
        self.lookup_lines = read_csv(os.path.join(folder, "lookup_lines.csv"))
        self.chains = {}
        for row in read_csv(os.path.join(folder, "chains.csv")):
            if row["key"] in self.chains:
                raise GenError("chains.csv: template %r twice" % row["key"])
            self.chains[row["key"]] = row
        self.chain_inputs = read_csv(os.path.join(folder, "chain_inputs.csv"))
        self.factors = {}
        for row in read_csv(os.path.join(folder, "factors.csv")):
            self.factors.setdefault(row["key"], []).append(row)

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
        """A published figure of a pathway row of pathways.csv, as a Decimal.
        "component@KEY" takes the component of the row of feedstock KEY for the
        same fuel and process (a figure the directive prints once for a step
        that several feedstocks share)."""
        if "@" in component:
            component, feedstock = component.split("@", 1)
            lenders = [p for p in self.pathways if p["regime"] == pathway["regime"] and p["fuel"] == pathway["fuel"]
                       and p["process"] == pathway["process"] and p["feedstock"] == feedstock]
            if len(lenders) != 1:
                raise GenError("pathways.csv: no %s pathway from %s to lend %s"
                               % (pathway["fuel"], feedstock, component))
            pathway = lenders[0]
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
        self.year = int(self.ident[:4])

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

    def regime_number(self, name, where):
        return number(self.regime_value(name, where)[0], where)

    def cell(self, text, where):
        """A table cell as written: "$name" is the regime's value, "%key" a factor
        (empty when the factor has no figure for this version), "#List:key" the
        index of an item, "&List:key" its text, "=..." an expression."""
        if text.startswith("$"):
            return self.regime_value(text[1:], where)[0]
        if text.startswith("%"):
            value = self.factor(text[1:], where)
            return "" if value is None else fmt(value)
        if text.startswith("#") or text.startswith("&"):
            list_name, _, key = text[1:].partition(":")
            i = self.index(list_name, key, where)
            return str(i) if text.startswith("#") else self.lists[list_name][1][i]["item"]
        if text.startswith("="):
            return fmt(significant(self.evaluate(text[1:], where)))
        return text

    def evaluate(self, text, where, names=None):
        def resolve(token):
            if token.startswith("%"):
                return self.factor(token[1:], where)
            if token.startswith("$"):
                return self.regime_number(token[1:], where)
            if names is None or token[1:] not in names:
                raise GenError("%s: no figure named %r" % (where, token[1:]))
            return names[token[1:]]
        return Expression(text, resolve, where).value()

    # -- emission factors -------------------------------------------------------

    def factor(self, key, where):
        """A factor in kg CO2e per kg or per MJ for this version: the row of the
        version's regime before a row for any regime, the latest year not after the
        version's; None when no row applies."""
        rows = self.src.factors.get(key)
        if rows is None:
            raise GenError("%s: no factor %r in factors.csv" % (where, key))
        ranked = []
        for row in rows:
            regime = row["regime"].strip()
            year = row["year"].strip()
            if (regime and regime != self.regime) or (year and int(year) > self.year):
                continue
            ranked.append(((1 if regime else 0, int(year) if year else 0), row))
        if not ranked:
            return None
        ranked.sort(key=lambda r: r[0])
        if len(ranked) > 1 and ranked[-1][0] == ranked[-2][0]:
            raise GenError("factors.csv %s: two rows apply to %s" % (key, self.where))
        return self.factor_value(ranked[-1][1])

    def factor_value(self, row):
        where = "factors.csv %s (%s %s)" % (row["key"], row["regime"] or "any regime", row["year"])
        unit = row["unit"].strip()
        if unit not in FACTOR_UNITS:
            raise GenError("%s: cannot convert the unit %r" % (where, unit))
        ref = self.ref(row["ref"], where)
        gases = [row[g].strip() for g in ("co2", "ch4", "n2o")]
        co2e = row["co2e"].strip()
        if co2e and not any(gases):
            # a factor published as CO2e only cannot follow the potentials in force
            if "as given" not in self.src.references[ref]["text"]:
                raise GenError("%s: a CO2e figure without its gases must say in its reference that it is "
                               "used as given" % where)
            value = number(co2e, where)
        elif co2e:
            raise GenError("%s: give the gases or the CO2e, not both" % where)
        elif all(gases):
            values = [number(g, where) for g in gases]
            if "GWP_CH4" not in self.src.regimes[self.regime] or "GWP_N2O" not in self.src.regimes[self.regime]:
                raise GenError("%s: per-gas figures, but regime %s gives no global-warming potentials"
                               % (where, self.regime))
            value = (values[0] + values[1] * self.regime_number("GWP_CH4", where)
                     + values[2] * self.regime_number("GWP_N2O", where))
        else:
            raise GenError("%s: per-gas figures need CO2, CH4 and N2O" % where)
        return significant(value * FACTOR_UNITS[unit])

    def check_factors(self):
        for rows in self.src.factors.values():
            for row in rows:
                if row["regime"].strip() in ("", self.regime):
                    self.factor_value(row)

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
        directive's own 'not specified' figure, else the most conservative of the
        listed ones. A pathway published for one named process only has none: the
        directive gives no figure for any other process."""
        for p in variants:
            if p["process"] in ("*", "NS"):
                return p
        if len(variants) > 1:
            return max(variants, key=self.total)
        return None

    def total(self, p):
        """The chain's total: the published figure, plus any stage the published
        total leaves out (biomethane's compression at the filling station, which
        the printed savings count)."""
        return sum((self.src.red_value(p, c) for c in p["total"].split()), Decimal(0))

    def origin_countries(self, variants, where):
        """The country field of a group's keys: any country, or each member of the
        European Union for a pathway the directive gives for Community production."""
        origins = {p.get("origin", "") for p in variants}
        if len(origins) != 1:
            raise GenError("%s: the variants differ in origin" % where)
        origin = origins.pop()
        if not origin:
            return ["*"]
        if origin != "EU":
            raise GenError("%s: unknown origin %r" % (where, origin))
        _, rows = self.lists["Country"]
        return [str(i) for i, r in enumerate(rows) if self.cell(r["EUnion"], "lists/Country.csv") == "1"]

    def group_keys(self, fuel, feedstocks, variants):
        """The key alternatives of a group of pathways, by tier: 0 the fallback for
        an unknown process (also what a chain without process gets), 1 each listed
        process, 2 the fallback for any process the directive does not list. The
        first matching default line wins and a key shorter than a line matches on
        the fields it has, so lines are written tier by tier.

        Returns the tiers of each variant, and those of a value every variant shares."""
        where = "pathways.csv %s %s" % (fuel, feedstocks)
        fuel_i = self.index("FuelTypeProduced", fuel, where)
        feed_i = [self.index("FeedstockType", k, where) for k in feedstocks.split()]
        unknown_i = self.index("ProcessType", "UNK", where)
        countries = self.origin_countries(variants, where)

        def keys(process):
            tail = "" if process is None else ",*,%d" % process
            return ";".join("%s,%d,%d%s" % (c, fuel_i, f, tail) for c in countries for f in feed_i)

        fallback = self.fallback(variants)
        per_variant = []
        for p in variants:
            tiers = []
            if p["process"] != "*":
                if p is fallback:
                    tiers.append((0, keys(unknown_i)))
                tiers.append((1, keys(self.index("ProcessType", p["process"], where))))
            if p is fallback:
                tiers.append((2, keys(None)))
            per_variant.append(tiers)
        if fallback is not None:
            shared = [(2, keys(None))]
        else:
            shared = [(1, ";".join(keys(self.index("ProcessType", p["process"], where)) for p in variants))]
        return per_variant, shared

    def pathway_data(self):
        """Per pathway and key: the chain's total and the stage values of its generic
        modules, tier by tier (see group_keys)."""
        tiers = ([], [], [])
        for (fuel, feedstocks), variants in self.pathway_groups():
            where = "pathways.csv %s %s" % (fuel, feedstocks)
            lhv = number(self.column("FuelTypeProduced", fuel, "FuelLHVperkg", where), where)
            per_variant, _ = self.group_keys(fuel, feedstocks, variants)
            for p, keys in zip(variants, per_variant):
                entry = {"pathway": p, "fuel": fuel, "lhv": lhv, "ref": self.ref(self.data_ref(p), where),
                         "total": self.total(p),
                         "stages": [(c, self.src.red_value(p, c)) for c in p["stages"].split()]}
                for tier, key in keys:
                    tiers[tier].append((entry, key))
        return tiers[0] + tiers[1] + tiers[2]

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
        """module -> set number -> prop name -> {"cols": [...], "lines": [...]}, in a fixed order."""
        modules = {}

        def add(module, number_, prop, line, cols=()):
            props = modules.setdefault(module, {}).setdefault(int(number_), {})
            entry = props.setdefault(prop, {"cols": list(cols), "lines": []})
            if entry["cols"] != list(cols):
                raise GenError("%s: %s/%s/%s has lines with different columns" % (self.where, module, number_, prop))
            entry["lines"].append(line)

        # a group with a generic template gets stage values for every process it
        # may be given, also those a template of process modules serves
        generic_groups = {group for group, variants in self.pathway_groups()
                          if any(not p.get("chain") for p in variants)}
        for entry, key in self.pathway_data():
            p = entry["pathway"]
            chain = "FuelChain1" if self.liquid(entry["fuel"]) else "FuelChain2"
            detail = "published default total: " + self.label(p)
            if len(p["total"].split()) > 1:
                detail = "published default total + %s: %s" % (" + ".join(p["total"].split()[1:]), self.label(p))
            cell = "%s|C|%d|%s" % (fmt(entry["total"]), entry["ref"], escape_field(detail))
            add(chain, 1, "TotalContributionMJWhenAlone", key + "=" + cell)
            add(chain, 1, "DefaultChainCarbonIntensity", key + "=" + cell)
            if (p["fuel"], p["feedstock"]) not in generic_groups:
                continue  # the chain is built from process modules
            for k, (component, value) in enumerate(entry["stages"], start=1):
                magnitude = "C" if component.endswith("_default") else "T"
                detail = "%s %s g CO2eq/MJ x %s MJ/kg: %s" % (component, fmt(value), fmt(entry["lhv"]),
                                                                 self.label(p))
                add("Generic", k, "TotalEmissions", "%s=%s|%s|%d|%s" % (
                    key, fmt(value * entry["lhv"]), magnitude, entry["ref"], escape_field(detail)))

        for module, number_, prop, line in self.stage_caption_lines():
            add(module, number_, prop, line)

        for module, number_, prop, cols, line in self.template_lines():
            add(module, number_, prop, line, cols)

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

    def stage_caption_lines(self):
        """The caption of each generic stage, the stage's name, so that a default
        chain's blocks tell cultivation from processing. One line per fuel and
        feedstock serves every process and origin: the name does not depend on
        them, also where the directive publishes no figure for them."""
        out = []
        for (fuel, feedstocks), variants in self.pathway_groups():
            generic = [p for p in variants if not p.get("chain")]
            if not generic:
                continue
            where = "pathways.csv %s %s" % (fuel, feedstocks)
            names = {tuple(c.split("@", 1)[0] for c in p["stages"].split()) for p in generic}
            if len(names) != 1:
                raise GenError("%s: the processes name different stages" % where)
            keys = ";".join("*,%d,%d" % (self.index("FuelTypeProduced", fuel, where),
                                         self.index("FeedstockType", f, where)) for f in feedstocks.split())
            ref = self.ref(self.data_ref(generic[0]), where)
            for k, component in enumerate(names.pop(), start=1):
                if component not in self.src.stage_captions:
                    raise GenError("%s: stages.csv has no caption for %r" % (where, component))
                caption = self.src.stage_captions[component]
                out.append(("Generic", k, "Caption", "%s=%s||%d|%s" % (
                    keys, escape_field(caption), ref, escape_field("stage %s: %s" % (component, caption)))))
        return out

    # -- chain templates built from process modules -------------------------------

    def template_modules(self, key):
        """The process modules of a template, with the stage each one counts in."""
        modules = []
        for item in self.src.chains[key]["modules"].split():
            name, _, stage = item.partition(":")
            if name not in KINDS or name.startswith("FuelChain"):
                raise GenError("chains.csv %s: unknown process module %r" % (key, name))
            if stage not in STAGES:
                raise GenError("chains.csv %s: %s needs its stage (%s)" % (key, name, ", ".join(STAGES)))
            modules.append((name, stage))
        if not modules:
            raise GenError("chains.csv %s: no modules" % key)
        return modules

    def templates(self):
        """Real-module templates of this version's pathways: key -> (fuel, feedstocks, variants)."""
        out = {}
        for (fuel, feedstocks), variants in self.pathway_groups():
            variants = [p for p in variants if p.get("chain")]
            keys = {p["chain"] for p in variants}
            if len(keys) > 1:
                raise GenError("pathways.csv: %s from %s names two chain templates %s"
                               % (fuel, feedstocks, sorted(keys)))
            if not keys:
                continue
            key = keys.pop()
            if key not in self.src.chains:
                raise GenError("pathways.csv: %s from %s names the unknown template %r" % (fuel, feedstocks, key))
            if key in out:
                raise GenError("pathways.csv: template %r serves two groups" % key)
            head = "FuelChain1" if self.liquid(fuel) else "FuelChain2"
            names = [head] + [m for m, _ in self.template_modules(key)]
            for a, b in zip(names, names[1:]):
                if KINDS[b] not in FOLLOWERS[KINDS[a]]:
                    raise GenError("chains.csv %s: %s cannot be linked to %s" % (key, a, b))
            out[key] = (fuel, feedstocks, variants)
        for row in self.src.chain_inputs:
            if row["chain"] not in self.src.chains:
                raise GenError("chain_inputs.csv: unknown template %r" % row["chain"])
        return out

    def template_cells(self, key, variants):
        """The default cells of one template: (module, set, prop) -> process ->
        a cell text, or row number -> column -> cell text for a table."""
        counts = {}
        for name, _ in self.template_modules(key):
            counts[name] = counts.get(name, 0) + 1
        rows = [r for r in self.src.chain_inputs if r["chain"] == key]
        processes = [p["process"] for p in variants]
        # the inputs of a process whose pathway stays on generic stages are kept
        # in the table but not written
        group = [p["process"] for p in self.src.pathways if p["regime"] == self.regime
                 and (p["fuel"], p["feedstock"]) == (variants[0]["fuel"], variants[0]["feedstock"])]
        cells = {}
        for p in variants:
            names = {}
            for r in rows:
                if r["process"] not in ("", p["process"]):
                    if r["process"] not in group:
                        raise GenError("chain_inputs.csv %s: process %r is no variant of the template"
                                       % (key, r["process"]))
                    continue
                where = "chain_inputs.csv %s %s %s/%s %s" % (key, p["process"], r["module"] or "figure", r["n"],
                                                             r["target"])
                ref = self.ref(r["ref"], where)
                if not r["module"]:
                    if r["target"] in names:
                        raise GenError("%s: named twice" % where)
                    names[r["target"]] = self.evaluate(r["value"].lstrip("="), where, names)
                    continue
                if r["module"] not in counts or not r["n"].isdigit() or not 1 <= int(r["n"]) <= counts[r["module"]]:
                    raise GenError("%s: the template has %d %s module(s)" % (where, counts.get(r["module"], 0),
                                                                              r["module"]))
                value = r["value"]
                if value.startswith("="):
                    value = fmt(significant(self.evaluate(value[1:], where, names)))
                elif value.startswith(("#", "&", "%", "$")):
                    value = self.cell(value, where)
                else:
                    number(value, where)
                detail = r["source"] + (": " + r["note"] if r["note"] else "")
                text = "%s||%d|%s" % (escape_field(value), ref, escape_field(detail))
                prop, _, col = r["target"].partition(".")
                slot = cells.setdefault((r["module"], int(r["n"]), prop), {})
                if col:
                    if not r["row"].isdigit():
                        raise GenError("%s: a table cell needs its row number" % where)
                    table = slot.setdefault(p["process"], {})
                    row_cells = table.setdefault(int(r["row"]), {})
                    if col in row_cells:
                        raise GenError("%s: row %s given twice" % (where, r["row"]))
                    row_cells[col] = text
                else:
                    if p["process"] in slot:
                        raise GenError("%s: given twice" % where)
                    slot[p["process"]] = text
        for (module, n, prop), slot in cells.items():
            for table in slot.values():
                if isinstance(table, dict) and sorted(table) != list(range(1, len(table) + 1)):
                    raise GenError("chain_inputs.csv %s %s/%d %s: rows are not numbered 1..%d"
                                   % (key, module, n, prop, len(table)))
        return cells

    def template_lines(self):
        """(module, set, prop, cols, line) of every real-module template: a value
        every variant shares is written once, others per process (see group_keys);
        a variant without a value gets an empty one, so that a process the template
        serves never falls through to another process's line."""
        found = []
        columns = {}
        for key, (fuel, feedstocks, variants) in self.templates().items():
            per_variant, shared = self.group_keys(fuel, feedstocks, variants)
            for slot, by_process in self.template_cells(key, variants).items():
                found.append((slot, by_process, variants, per_variant, shared))
                for value in by_process.values():
                    if isinstance(value, dict):
                        cols = columns.setdefault(slot, [])
                        for row in value.values():
                            cols.extend(c for c in row if c not in cols)
        out = []
        for slot, by_process, variants, per_variant, shared in found:
            cols = columns.get(slot, [])

            def text(process):
                value = by_process.get(process, {} if cols else "")
                if not cols:
                    return value
                return ";".join(",".join(value[r].get(c, "") for c in cols) for r in sorted(value))

            texts = [text(p["process"]) for p in variants]
            if all(t == texts[0] for t in texts):
                lines = [(tier, keys, texts[0]) for tier, keys in shared]
            else:
                lines = [(tier, keys, t) for tiers, t in zip(per_variant, texts) for tier, keys in tiers]
            module, n, prop = slot
            for tier in range(3):
                out.extend((module, n, prop, cols, "%s=%s" % (keys, t)) for level, keys, t in lines if level == tier)
        return out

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
            known[1].append("%s=%s|%d|%s" % (self.lookup_key(lists, row["key"], where),
                                             escape_field(self.cell(row["result"], where)),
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

    def chain_modules(self):
        """The module type names the templates index: the fixed three, then the
        process modules of the real-module templates in order of appearance."""
        names = list(CHAIN_MODULES)
        for key in self.templates():
            names.extend(m for m, _ in self.template_modules(key) if m not in names)
        return names

    def chains(self, names):
        lines = []
        templates = self.templates()
        for (fuel, feedstocks), variants in self.pathway_groups():
            fuel_i = self.index("FuelTypeProduced", fuel, "chains")
            feed_i = [self.index("FeedstockType", f, "chains") for f in feedstocks.split()]
            head = "FuelChain1" if self.liquid(fuel) else "FuelChain2"
            real = [p for p in variants if p.get("chain")]
            generic = [p for p in variants if not p.get("chain")]
            # a template of process modules for the processes whose inputs reproduce
            # the directive; generic stages for the others
            if real:
                modules = [head] + [m for m, _ in self.template_modules(real[0]["chain"])]
                value = "1:" + ",".join(str(names.index(m)) for m in modules)
                processes = ["*"] if not generic else [str(self.index("ProcessType", p["process"], "chains"))
                                                       for p in real]
                lines.extend("%d,*,%d,%s=%s" % (fuel_i, f, proc, value) for proc in processes for f in feed_i)
            if generic:
                modules = [head] + ["Generic"] * max(len(p["stages"].split()) for p in generic)
                value = "1:" + ",".join(str(names.index(m)) for m in modules)
                lines.extend("%d,*,%d,*=%s" % (fuel_i, f, value) for f in feed_i)
        return lines

    # -- XML ------------------------------------------------------------------------

    def xml(self):
        self.check_factors()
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
                for prop, entry in sets[number_].items():
                    cols = ' cols="%s"' % xml_attr(",".join(entry["cols"])) if entry["cols"] else ""
                    out.append('            <prop ident="%s"%s>%s</prop>' % (xml_attr(prop), cols,
                                                                          xml_text("\n".join(entry["lines"]))))
                out.append("          </values>")
            out.append("        </module>")
        out.append("      </modules>")

        names = self.chain_modules()
        out.append('      <chains modules="%s">%s</chains>' % (
            xml_attr(",".join(names)), xml_text("\n".join(self.chains(names)))))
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
