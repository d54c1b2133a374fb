#!/usr/bin/python3
"""The TSV document of a run holds what its JSON document holds.

tsv_matches_json.py DOCUMENT.json DOCUMENT.tsv: every row of a statistic,
of others and of a percentile carries the JSON document's values, in the
same order, an empty field where the JSON document has null or nothing.
Prints what differs; nothing when they agree.
"""
import json
import sys


# Numbers are kept as the JSON document writes them, to be compared as text.
def field(x):
    return "" if x is None else x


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
    got = lines[:-1]
    for i in range(max(len(expected), len(got))):
        e = expected[i] if i < len(expected) else "(nothing)"
        g = got[i] if i < len(got) else "(nothing)"
        if e != g:
            print(f"row {i + 1}: {g!r}, the JSON document gives {e!r}")


main()
