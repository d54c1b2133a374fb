"""Checks the accurate companions and the statistics of others in a document
of korvanex --format=json against exact fractions of the run's values,
with the tolerances of tests/stats/accurate_stats_check.py: the sums, the
plain and harmonic means, min, max, range, the trimmed min, max and mid,
the median and the quartiles must be the correctly rounded double; the
others lie within half a binary64 unit plus the stated relative term.

The values are read from the values file the document names, in the run's
directory: a file whose lines are not all plain decimal numbers (or whose
count differs from the document's) is left out, and "left out" is printed.
The trimmed companions belong to the levels whose Single means are the
run's extremes; those are found by the same Single arithmetic (a double
sum rounded to a Single after every value is the Single sum) up to 3,000
values, and beyond that the companion must be the exact mean of some
level.

Usage: json_accurate_check.py DOCUMENT RUN-DIR"""
import json
import math
import os
import re
import struct
import sys
from decimal import Decimal, localcontext
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "stats"))
from accurate_stats_check import UNIT, expected, within  # noqa: E402

PLAIN = re.compile(rb"[ \t]*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?[ \t]*")


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def nearest_single(q):
    """The Single nearest to the fraction q, ties to even."""
    if q == 0:
        return 0.0
    sign, q = (-1 if q < 0 else 1), abs(q)
    e = max(math.floor(math.log2(q)) - 23, -149)
    while q / Fraction(2) ** e >= 2**24:
        e += 1
    while e > -149 and q / Fraction(2) ** e < 2**23:
        e -= 1
    scaled = q / Fraction(2) ** e
    m = math.floor(scaled)
    if scaled - m > Fraction(1, 2) or (scaled - m == Fraction(1, 2) and m % 2):
        m += 1
    return sign * float(m * Fraction(2) ** e)


def read_values(path):
    data = open(path, "rb").read()
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if not all(len(line) <= 60 and PLAIN.fullmatch(line) for line in lines):
        return None
    return [nearest_single(Fraction(line.strip().decode())) for line in lines]


def single_level_means(ordered):
    n = len(ordered)
    means = []
    for k in range((n - 1) // 2 + 1):
        s = 0.0
        for v in ordered[k:n - k]:
            s = single(s + v)
        means.append(single(s / (n - 2 * k)))
    return means


def main():
    document_path, run_dir = sys.argv[1:3]
    document = json.load(open(document_path, encoding="utf-8"))
    inputs = document["inputs"]["values"]
    path = os.path.join(run_dir, inputs["file"])
    values = read_values(path) if os.path.isfile(path) else None
    if not values or len(values) != inputs.get("values"):
        print("left out")
        return 0
    stats = document["statistics"]
    e = expected(values)
    problems = []

    def exact(name, got, want):
        if got is not None and got != want:
            problems.append(f"{name}: {got!r}, correctly rounded {want!r}")

    def near(name, got, want, relative):
        if got is not None and want is not None:
            problems.append(within(got, want, relative, name))

    exact("sum", stats["sum"]["accurate"], e["sum"])
    exact("arithmeticMean", stats["arithmeticMean"]["accurate"], e["mean"])
    exact("positiveMean", stats["positiveMean"]["accurate"], e["positiveMean"])
    exact("harmonicMean", stats["harmonicMean"]["accurate"], e["harmonicMeanRounded"])
    near("geometricMean", stats["geometricMean"]["accurate"], e["geometricMean"],
         (e["geometricMean"] or 0) * Decimal(2) ** -60)
    others = document["others"]
    for name in ("min", "max", "range"):
        exact("others." + name, others[name], e[name])
    for name in ("populationSd", "sampleSd", "standardError"):
        if e[name] is not None:
            near("others." + name, others[name], e[name], e[name] * Decimal(2) ** -60)
    for name in ("median", "firstQuartile", "thirdQuartile"):
        exact("others." + name, others[name], e[name])

    # The trimmed means: exact means of the levels of the run's extremes.
    n = len(values)
    units = sorted(int(Fraction(v) * UNIT) for v in values)
    prefix = [0]
    for u in units:
        prefix.append(prefix[-1] + u)
    exact_means = [Fraction(prefix[n - k] - prefix[k], UNIT * (n - 2 * k))
                   for k in range((n - 1) // 2 + 1)]
    accurate = {name: stats[name]["accurate"]
                for name in ("trimmedMin", "trimmedMax", "trimmedMid", "trimmedGeo")}
    if accurate["trimmedMin"] is None:
        return report(problems)
    if n <= 3000:
        means = single_level_means(sorted(values))
        low = means.index(min(means))
        high = means.index(max(means))
    else:
        rounded = [float(m) for m in exact_means]
        if accurate["trimmedMin"] not in rounded or accurate["trimmedMax"] not in rounded:
            problems.append("trimmedMin or trimmedMax: the mean of no level")
            return report(problems)
        low = rounded.index(accurate["trimmedMin"])
        high = rounded.index(accurate["trimmedMax"])
    a, b = exact_means[low], exact_means[high]
    exact("trimmedMin", accurate["trimmedMin"], float(a))
    exact("trimmedMax", accurate["trimmedMax"], float(b))
    exact("trimmedMid", accurate["trimmedMid"], float((a + b) / 2))
    product = abs(a * b)
    with localcontext() as c:
        c.prec = 60
        geo = (Decimal(product.numerator) / Decimal(product.denominator)).sqrt()
    near("trimmedGeo", accurate["trimmedGeo"], geo, geo * Decimal(2) ** -62)
    return report(problems)


def report(problems):
    problems = [p for p in problems if p]
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
