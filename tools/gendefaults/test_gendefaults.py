#!/usr/bin/env python3
"""Checks of the defaults generator and of the files it wrote.

The files are read here the way the program's loader reads them (whole-text and
field unescaping, lines split at line breaks, item index = line number), so the
checks see what the program will see.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from decimal import Decimal

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
GENERATOR = os.path.join(HERE, "gendefaults.py")
SOURCE = os.path.join(REPO, "data", "source")
FILES = ("defaults.xml", "defaults.irish.xml")

sys.path.insert(0, HERE)
import gendefaults  # noqa: E402

GUID_RE = re.compile(r"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
INT_RE = re.compile(r"^-?\d+$")

LIST_NAMES = """Country ChemicalType ConvProduct CoproductType CoproductUse FeedstockType FertType Fueltype
    FuelTypeProduced LandUse301105 Mode ResidueUse Standard OtherType NUTS2Region ProcessType R09LUClimateRegion
    R09LUContinent R09LUCropInput R09LUCropManagement R09LUDomain R09LUEcologicalZone R09LULandUse
    R09LULandUseType R09LUSoilType GHGdataType PlantInOp H2Compression EndUse""".split()

# Lookups the modules read by exact item indices: a wildcard never matches there.
EXACT_LOOKUPS = {"landusechangeimpact", "residuecredit", "residuemv", "nuts2compliant", "nuts2cultimpact",
                 "nuts2cropyield", "coproductmv", "coproductcredit", "coproductenergycontent",
                 "h2eleccompression", "h2eleccompressiondesc"}

# Items whose GUID the program compares with; the file named only where one scheme has it.
FIXED_GUIDS = [
    ("R09LULandUse", "7D8C22ED-3CAE-4042-BEF8-938BBC6485A0", None),
    ("R09LULandUse", "979D6FD9-C9B7-4CC5-BACC-9B6BC0FB3E87", None),
    ("R09LULandUse", "3D347289-E494-4B31-AFB5-4AB9ACAB930F", None),
    ("R09LULandUse", "E55A5679-33CF-4BD6-8B55-13403D281070", None),
    ("R09LULandUse", "2CCF3758-925A-4800-AE55-4B7F219D477C", None),
    ("R09LULandUse", "CE943211-E010-449A-9CBE-1DC5A1BD18F4", None),
    ("R09LUClimateRegion", "EDA7CC2C-FE63-451E-84CF-ED661BBC9B6F", None),
    ("R09LUClimateRegion", "DC6C8BCB-D944-448C-9555-85F140164748", None),
    ("FeedstockType", "14664C91-AE75-4E52-81F0-BE54B6E02A2A", None),
    ("FeedstockType", "06595B4A-030B-4673-ADE8-42AD39C41C97", None),
    ("PlantInOp", "74C872DD-ECF0-4832-B927-2552CC5CB497", None),
    ("PlantInOp", "2B6BA6A0-6F59-4A7B-BBD7-F1DEE0587EDA", None),
    ("PlantInOp", "DCFCF8F2-6282-46DB-98D7-1AD85233DAE1", None),
    ("LandUse301105", "287F1CEB-E15C-47FD-A535-FB69CCC23098", "defaults.xml"),
    ("LandUse301105", "CBF98B3B-B3E5-4AAC-8300-A7A1D2554940", "defaults.irish.xml"),
    ("FuelTypeProduced", "6431970E-35A6-4F45-AE42-09192C141CCF", None),
    ("FuelTypeProduced", "6EE545B0-559B-42C1-A826-E6E9BD67C54B", None),
    ("Country", "D5D7B0CD-C954-4683-9C06-AB139AAF311D", None),
]

# Item texts the program compares with, and where an exact text is tied to a GUID.
FIXED_TEXTS = [
    ("Fueltype", "Hydrogen"),
    ("FuelTypeProduced", "Hydrogen - RFNBO"),
    ("FuelTypeProduced", "Liquid Hydrogen - RFNBO"),
    ("FuelTypeProduced", "Compressed hydrogen - RFNBO"),
    ("FuelTypeProduced", "Biomethane (gaseous)"),
    ("FuelTypeProduced", "Biodiesel HVO"),
    ("FeedstockType", "Wet manure"),
    ("ProcessType", "w/ c production on retail site"),
]


def unescape(text):
    """The program's backslash unescape."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c != "\\" or i == n - 1:
            out.append(c)
            i += 1
            continue
        d = text[i + 1]
        if d in "btnfr":
            out.append({"b": "\b", "t": "\t", "n": "\n", "f": "\f", "r": "\r"}[d])
            i += 2
        elif d in "01234567" and i + 3 < n and all(x in "01234567" for x in text[i + 2:i + 4]):
            out.append(chr(int(text[i + 1:i + 4], 8) & 0xFF))
            i += 4
        elif d == "x" and i + 3 < n and all(x in "0123456789abcdefABCDEF" for x in text[i + 2:i + 4]):
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
        elif d in "uU" and i + 5 < n and all(x in "0123456789abcdefABCDEF" for x in text[i + 2:i + 6]):
            out.append(chr(int(text[i + 2:i + 6], 16)))
            i += 6
        elif d == "\\":
            out.append("\\")
            i += 2
        elif d in "01234567xuU":
            out.append("\\")
            i += 1
        else:
            i += 1
    return "".join(out)


def split_lines(text):
    return re.split(r"\r\n|\r|\n", text) if text else []


class ValueList:
    def __init__(self, elem):
        self.subcols = elem.get("subcols", "").split(",") if elem.get("subcols") else []
        self.lines = split_lines(unescape(elem.text or ""))
        self.raw = elem.text or ""

    def guid(self, i):
        return self.lines[i].split("=", 1)[0]

    def field(self, i, column):
        value = self.lines[i].split("=", 1)[1] if "=" in self.lines[i] else ""
        fields = value[1:].split("|") if value else []
        k = 0 if column == "Item" else [c.lower() for c in self.subcols].index(column.lower()) + 1
        return unescape(fields[k]) if k < len(fields) else ""

    def texts(self):
        return [self.field(i, "Item") for i in range(len(self.lines))]


class Version:
    def __init__(self, elem):
        self.ident = elem.get("ident")
        self.elem = elem
        refs = elem.find("References")
        self.references = split_lines(unescape(refs.text or "")) if refs is not None else []
        self.maps = {m.get("ident"): ValueList(m) for m in elem.find("maps")}
        self.lookups = {l.get("ident"): l for l in elem.find("lookups")}
        self.modules = {}
        for module in elem.find("modules"):
            sets = {}
            for values in module:
                sets[values.get("ident")] = {p.get("ident"): p for p in values}
            self.modules[module.get("ident")] = sets
        self.chains = elem.find("chains")

    def size(self, name):
        return len(self.maps[name].lines)


def load(path):
    root = ET.parse(path).getroot()
    versions = root.find("versions")
    return root, versions, [Version(v) for v in versions.findall("version")]


def program_version():
    with open(os.path.join(REPO, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(\s*\w+\s+VERSION\s+(\d+)\.(\d+)", f.read())
    return int(m.group(1)), int(m.group(2))


def run_generator(source, out):
    return subprocess.run([sys.executable, GENERATOR, "--source", source, "--out", out],
                          capture_output=True, text=True)


class GeneratorOutput(unittest.TestCase):
    def test_two_runs_give_the_committed_files(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            for out in (a, b):
                result = run_generator(SOURCE, out)
                self.assertEqual(result.returncode, 0, result.stderr)
            for name in FILES:
                with open(os.path.join(a, name), "rb") as f:
                    first = f.read()
                with open(os.path.join(b, name), "rb") as f:
                    self.assertEqual(first, f.read(), name + " differs between two runs")
                with open(os.path.join(REPO, "data", name), "rb") as f:
                    self.assertEqual(first, f.read(),
                                     "data/%s is not what the sources give: run %s" % (name, GENERATOR))

    def test_bad_sources_are_refused_with_the_reason(self):
        def duplicate_guid(folder):
            path = os.path.join(folder, "lists", "EndUse.csv")
            with open(path, encoding="utf-8") as f:
                rows = f.read().splitlines()
            guid = rows[1].split(",")[1]
            rows.append("DUP,%s,Duplicate,,program" % guid)
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(rows) + "\n")

        def replace(name, old, new):
            def edit(folder):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                self.assertIn(old, text)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text.replace(old, new, 1))
            return edit

        cases = [
            ("duplicate GUID", duplicate_guid, "used twice"),
            ("unknown fuel of a pathway", replace("pathways.csv", "red2009,ETH,SBT", "red2009,XXX,SBT"), "'XXX'"),
            ("unknown reference", replace("lists/EndUse.csv", ",program", ",nowhere"), "unknown reference"),
            ("malformed version ident", replace("versions.csv", "UK,20080415000000", "UK,2008-04-15"),
             "not yyyymmddhhnnss"),
            ("missing published figure", replace("pathways.csv", "eec ep_default", "eec ep_guess"), "ep_guess"),
            ("two sets of figures for one pathway", replace("pathways.csv", "red2009,ETH,WHT,NGB", "red2009,ETH,WHT,NS"),
             "process twice"),
            ("factor without a reference",
             replace("factors.csv", ",g/kg,harmonised_sv,\"N-fertiliser", ",g/kg,,\"N-fertiliser"),
             "unknown reference ''"),
            ("factor in a unit the generator cannot convert",
             replace("factors.csv", ",g/kg,harmonised_sv,\"N-fertiliser", ",lb/kg,harmonised_sv,\"N-fertiliser"),
             "cannot convert the unit 'lb/kg'"),
            ("per-gas factors without the potentials to add them",
             replace("regimes.csv", "red2009,GWP_CH4,23,gwp2009,\n", ""), "gives no global-warming potentials"),
            ("a CO2e-only factor whose reference does not say it is used as given",
             replace("references.csv", "CO2e used as given;", "CO2e;"), "used as given"),
            ("a template whose modules cannot be linked",
             replace("chains.csv", "ETH_SBT,CropProduction1:eec FeedstockTrans:etd",
                     "ETH_SBT,FeedstockTrans:etd CropProduction1:eec"),
             "ETH_SBT: FeedstockTrans cannot be linked to CropProduction1"),
            ("an input of a module the template lacks",
             replace("chains.csv", "LiquidFuelTrans:etd FillingStation:etd,harmonised_pathways,E-Sb",
                     "LiquidFuelTrans:etd,harmonised_pathways,E-Sb"),
             "the template has 0 FillingStation module(s)"),
            ("an input for a process the directive gives no pathway of the template's fuel and feedstock",
             replace("chain_inputs.csv", "\nETH_WHT,NS,", "\nETH_WHT,FRCHP,"), "process 'FRCHP' is no variant"),
            ("a generic stage without its name",
             replace("stages.csv", "upgrading_default,Upgrading,", "upgrading_typical,Upgrading,"),
             "no caption for 'upgrading_default'"),
        ]
        for label, edit, reason in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as tmp:
                folder = os.path.join(tmp, "source")
                shutil.copytree(SOURCE, folder)
                edit(folder)
                result = run_generator(folder, os.path.join(tmp, "out"))
                self.assertEqual(result.returncode, 1, label)
                self.assertIn(reason, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(tmp, "out")), label)

    def test_field_texts_survive_both_escaping_levels(self):
        texts = ["A|B", "x=y,z;w", "back\\slash", "quote \" and 'apostrophe'", "<b>&amp</b>", "tab\there",
                 "\\x7C literal", "caf\u00e9"]
        line = "00000000-0000-4000-8000-000000000000=|" + "|".join(gendefaults.escape_field(t) for t in texts)
        elem = ET.fromstring('<map subcols="%s">%s</map>' % (
            ",".join("c%d" % i for i in range(1, len(texts))), gendefaults.xml_text(gendefaults.escape_whole(line))))
        read = ValueList(elem)
        self.assertEqual(len(read.lines), 1)
        self.assertEqual([read.field(0, "Item")] + [read.field(0, "c%d" % i) for i in range(1, len(texts))], texts)


class FileStructure(unittest.TestCase):
    """What the generator guarantees about every file and version."""

    @classmethod
    def setUpClass(cls):
        cls.files = {name: load(os.path.join(REPO, "data", name)) for name in FILES}

    def each_version(self):
        for name, (_, _, versions) in self.files.items():
            for v in versions:
                yield name, v

    def test_versions_are_dated_and_usable_by_this_program(self):
        major, minor = program_version()
        for name, (root, versions_elem, versions) in self.files.items():
            with self.subTest(name):
                self.assertEqual(root.tag, "VYK")
                self.assertRegex(versions_elem.get("Lastmodification"), r"^\d{14}$")
                self.assertEqual((versions_elem.get("DefaultsURL"), versions_elem.get("UpgradeURL")), ("", ""))
                idents = [v.ident for v in versions]
                self.assertTrue(idents)
                self.assertEqual(len(set(idents)), len(idents))
                for v in versions:
                    self.assertRegex(v.ident, r"^\d{14}$")
                    need = int(v.elem.get("MinAppVersionMajor")) * 1000 + int(v.elem.get("MinAppVersionMinor"))
                    self.assertLessEqual(need, major * 1000 + minor, v.ident)

    def test_texts_have_no_blank_or_padded_lines(self):
        for name, (root, _, _) in self.files.items():
            for elem in root.iter():
                if elem.tag in ("References", "map", "lookup", "prop", "chains"):
                    text = elem.text or ""
                    where = "%s %s %s" % (name, elem.tag, elem.get("ident"))
                    self.assertTrue(text, where + " is empty")
                    for line in split_lines(text):
                        self.assertTrue(line and line == line.strip(), "%s: line %r" % (where, line))

    def test_value_lists_have_unique_guids_and_valid_references(self):
        for name, v in self.each_version():
            self.assertEqual(sorted(set(LIST_NAMES) - set(v.maps)), [], name)
            for list_name, vl in v.maps.items():
                with self.subTest(file=name, version=v.ident, list=list_name):
                    guids = [vl.guid(i) for i in range(len(vl.lines))]
                    self.assertTrue(all(GUID_RE.match(g) for g in guids))
                    self.assertEqual(len(set(guids)), len(guids))
                    for i, line in enumerate(vl.lines):
                        self.assertIn("=|", line)
                        ref = vl.field(i, "RefId")
                        self.assertTrue(INT_RE.match(ref) and int(ref) < len(v.references), line)

    def test_fixed_items_are_present(self):
        for name, v in self.each_version():
            for list_name, guid, only_in in FIXED_GUIDS:
                guids = [v.maps[list_name].guid(i) for i in range(v.size(list_name))]
                self.assertEqual(guid in guids, only_in in (None, name), (name, v.ident, list_name, guid))
            for list_name, text in FIXED_TEXTS:
                self.assertIn(text, v.maps[list_name].texts(), (name, v.ident, list_name))
            ftp = v.maps["FuelTypeProduced"]
            h2 = [ftp.guid(i) for i in range(len(ftp.lines))].index("6431970E-35A6-4F45-AE42-09192C141CCF")
            self.assertEqual(ftp.field(h2, "Item"), "Hydrogen - RFNBO")
            plant = v.maps["PlantInOp"]
            none = [plant.guid(i) for i in range(len(plant.lines))].index("74C872DD-ECF0-4832-B927-2552CC5CB497")
            self.assertEqual((plant.field(none, "Item"), plant.field(none, "code")), ("-", "0"))

    def test_fuel_columns_the_chain_needs(self):
        for name, v in self.each_version():
            ftp = v.maps["FuelTypeProduced"]
            for i in range(len(ftp.lines)):
                where = (name, v.ident, ftp.field(i, "Item"))
                # sub-column 1 empty makes every conversion plant of the chain total 0
                self.assertTrue(ftp.field(i, ftp.subcols[0]), where)
                comparator = Decimal(ftp.field(i, "FossilCarbonIntensity"))
                self.assertGreater(comparator, 0, where)
                self.assertGreater(Decimal(ftp.field(i, "BioliqComparator")), 0, where)
                self.assertEqual(Decimal(ftp.field(i, "BiofuelCIMax")), (comparator * Decimal("0.65")).quantize(
                    Decimal("0.01")), where)
                if not int(ftp.field(i, "FuelTypeType")) & 2:
                    self.assertGreater(Decimal(ftp.field(i, "FuelLHVperkg")), 0, where)
                    self.assertGreater(Decimal(ftp.field(i, "FuelProdTonnesPerm3")), 0, where)
            # a transport mode without its own fuel falls back to fuel item 5
            self.assertTrue(v.maps["Fueltype"].field(5, "FuelEF"), (name, v.ident))

    def test_lookup_keys_and_references_are_in_range(self):
        for name, v in self.each_version():
            for ident, elem in v.lookups.items():
                lists = elem.get("FilterLists").split(",")
                exact = ident.lower() in EXACT_LOOKUPS
                for line in split_lines(elem.text):
                    key, value = line.split("=", 1)
                    for alt in key.split(";"):
                        fields = alt.split(",")
                        self.assertEqual(len(fields), len(lists), (name, ident, line))
                        for list_name, f in zip(lists, fields):
                            if INT_RE.match(f):
                                self.assertTrue(0 <= int(f) < v.size(list_name), (name, ident, alt))
                            else:
                                self.assertFalse(exact, "%s %s: wildcard in an exact lookup" % (name, ident))
                    ref = value.split("|")[1]
                    self.assertTrue(INT_RE.match(ref) and -1 <= int(ref) < len(v.references), (name, ident, line))

    def test_module_defaults_keys_cells_and_sets(self):
        key_lists = ["Country", "FuelTypeProduced", "FeedstockType", "ConvProduct", "ProcessType"]
        for name, v in self.each_version():
            for module, sets in v.modules.items():
                self.assertEqual(sorted(sets, key=int), [str(i) for i in range(1, len(sets) + 1)], module)
                for number, props in sets.items():
                    for prop, elem in props.items():
                        for line in split_lines(elem.text):
                            key, value = line.split("=", 1)
                            for alt in key.split(";"):
                                fields = alt.split(",")
                                self.assertTrue(3 <= len(fields) <= 5, line)
                                for list_name, f in zip(key_lists, fields):
                                    self.assertTrue(f == "*" or (INT_RE.match(f) and 0 <= int(f) < v.size(list_name)),
                                                    (name, module, prop, alt))
                            cell = value.split("|")
                            if prop not in ("IntroductionText", "Caption"):
                                Decimal(unescape(cell[0]))
                            self.assertIn(cell[1], ("", "C", "T"))
                            self.assertTrue(INT_RE.match(cell[2]) and int(cell[2]) < len(v.references), line)
            # a generic module without these defaults totals 0 whatever it holds
            for number, props in v.modules["Generic"].items():
                for prop in ("ShareOfEmissions", "Efficiency"):
                    self.assertIn("*,*,*=1|", props[prop].text, (name, v.ident, number, prop))

    def test_chain_templates_are_in_range_and_start_with_a_fuel_chain(self):
        key_lists = ["FuelTypeProduced", "Country", "FeedstockType", "ProcessType"]
        for name, v in self.each_version():
            modules = v.chains.get("modules").split(",")
            for line in split_lines(v.chains.text):
                key, value = line.split("=", 1)
                for list_name, f in zip(key_lists, key.split(",")):
                    self.assertTrue(f == "*" or 0 <= int(f) < v.size(list_name), line)
                flag, indices = value.split(":")
                self.assertEqual(flag, "1")
                names = [modules[int(i)] for i in indices.split(",")]
                self.assertIn(names[0], ("FuelChain1", "FuelChain2"), line)
                self.assertTrue(all(0 <= int(i) < len(modules) for i in indices.split(",")), line)


class PublishedTotals(unittest.TestCase):
    """The generic modules of a template carry the directive's stage values as
    kg CO2e per tonne of fuel (g/MJ x MJ/kg); divided by the heating value again
    they must add up to the published total of the pathway. The totals are
    published rounded (to 0.1 g/MJ, or to whole g/MJ in Annex VI and for most of
    the 2009 pathways), and so is every stage, so the sum may differ from the total
    by half a unit of the last digit for the total and for each stage, no more: a
    larger gap means a stage taken from the wrong pathway or column, or a stage
    missing from the template. Templates of process modules are checked against the
    directive by the program's own test of the shipped chains."""

    def test_stage_values_add_up_to_the_published_total(self):
        checked = 0
        for name in FILES:
            _, _, versions = load(os.path.join(REPO, "data", name))
            for v in versions:
                ftp = v.maps["FuelTypeProduced"]
                templates = {}
                modules = v.chains.get("modules").split(",")
                for line in split_lines(v.chains.text):
                    key, value = line.split("=", 1)
                    f, _, s, _ = key.split(",")
                    names = [modules[int(i)] for i in value.split(":")[1].split(",")]
                    # a fuel and feedstock may have a template of process modules and one of generic stages
                    if (f, s) not in templates or names[1:2] == ["Generic"]:
                        templates[(f, s)] = names
                for chain in ("FuelChain1", "FuelChain2"):
                    totals = v.modules.get(chain, {}).get("1", {}).get("TotalContributionMJWhenAlone")
                    if totals is None:
                        continue
                    for line in split_lines(totals.text):
                        key, value = line.split("=", 1)
                        total = Decimal(value.split("|")[0])
                        first = key.split(";")[0].split(",")
                        lhv = Decimal(ftp.field(int(first[1]), "FuelLHVperkg"))
                        stages = templates.get((first[1], first[2]))
                        if stages is None or stages[1:] != ["Generic"] * (len(stages) - 1):
                            continue
                        self.assertEqual(stages[0], chain, line)
                        stage_sum = Decimal(0)
                        for k in range(1, len(stages)):
                            emissions = v.modules["Generic"][str(k)]["TotalEmissions"]
                            found = [l for l in split_lines(emissions.text) if l.split("=", 1)[0] == key]
                            self.assertEqual(len(found), 1, (name, v.ident, key, k))
                            stage_sum += Decimal(found[0].split("=", 1)[1].split("|")[0]) / lhv
                        # A total with a stage added to the published one (biomethane's
                        # compression at the filling station, itself a stage of the
                        # template) keeps the rounding of the published total, which
                        # is whole g/MJ.
                        whole = total == total.to_integral() or "published default total + " in value
                        tolerance = (Decimal("0.5") if whole else Decimal("0.05")) * len(stages)
                        self.assertLessEqual(abs(stage_sum - total), tolerance, (name, v.ident, line))
                        checked += 1
        self.assertGreater(checked, 100)


if __name__ == "__main__":
    unittest.main(verbosity=2)
