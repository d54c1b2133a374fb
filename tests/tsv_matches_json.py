#!/usr/bin/python3
"""The TSV document of a run holds what its JSON document holds.

tsv_matches_json.py DOCUMENT.json DOCUMENT.tsv: every row of a statistic,
of others and of a percentile carries the JSON document's values, in the
same order, an empty field where the JSON document has null or nothing;
then a row for each value of the outliers and of the comparison; then the rows of the inputs, the status and the error, each named by its
place in the JSON document. Prints what differs; nothing when they agree.
"""
import json
import sys


# Numbers are kept as the JSON document writes them, to be compared as text.
def field(x):
    if x is None:
        return ""
    if not isinstance(x, str):
        return x
    out = ""
    for c in x:
        if c in "\\\t\n\r":
            out += {"\\": "\\\\", "\t": "\\t", "\n": "\\n", "\r": "\\r"}[c]
        elif ord(c) < 0x20 or ord(c) == 0x7F:
            out += "\\x%02X" % ord(c)
        elif 0xDC80 <= ord(c) <= 0xDCFF:  # a byte that is no UTF-8
            out += "\\x%02X" % (ord(c) - 0xDC00)
        else:
            out += c
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f, parse_float=str, parse_int=str)
    with open(sys.argv[2], encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    if lines[-1] != "":
        print("the TSV document does not end with a line end")
    header = ["statistic", "value", "text", "projectedTotal", "resultFile", "accurate"]
    expected = ["\t".join(header)]
    for name, s in doc["statistics"].items():
        expected.append("\t".join([name] + [field(s.get(k)) for k in header[1:]]))
    others = doc["others"]
    if others is not None:
        for name, x in others.items():
            if name != "percentiles":
                expected.append("\t".join(["others." + name, field(x), "", "", "", ""]))
        for p in others["percentiles"]:
            expected.append("\t".join(["others.percentile" + field(p["p"]), field(p["value"]), "", "", "", ""]))
    # --outliers and --compare: a row per leaf, named by its path.
    def flatten(name, x):
        if isinstance(x, dict):
            for key, y in x.items():
                flatten(name + "." + key, y)
        elif isinstance(x, list):
            for i, y in enumerate(x, 1):
                flatten(f"{name}.{i}", y)
        else:
            text = {True: "true", False: "false"}.get(x) if isinstance(x, bool) else field(x)
            expected.append("\t".join([name, text, "", "", "", ""]))

    for key in ("outliers", "comparison"):
        if key in doc:
            flatten(key, doc[key])
    # The numbers stay text; the strings of the inputs and the error are
    # read as the JSON document has them.
    with open(sys.argv[1], encoding="utf-8") as f:
        plain = json.load(f)
    inputs = plain["inputs"]

    def row(name, x):
        expected.append("\t".join([name, field(x), "", "", "", ""]))

    for key, x in inputs["values"].items():
        row("inputs.values." + key, str(x) if key != "file" else x)
    total = doc["inputs"]["expectedTotal"]
    row("inputs.expectedTotal.value", total and total["value"])
    row("inputs.expectedTotal.from", total and total["from"])
    for i, finding in enumerate(inputs["findings"], 1):
        for key, x in finding.items():
            row(f"inputs.findings.{i}.{key}", str(x) if key != "file" else x)
    row("status", doc["status"])
    for key, x in (doc["error"] or {}).items():
        row("error." + key, x)
    got = lines[:-1]
    for i in range(max(len(expected), len(got))):
        e = expected[i] if i < len(expected) else "(nothing)"
        g = got[i] if i < len(got) else "(nothing)"
        if e != g:
            print(f"row {i + 1}: {g!r}, the JSON document gives {e!r}")


main()
