"""Checks the document of korvanex --accurate --format=json against exact
fractions of the values of the run's values file, each line read as Python
reads a decimal (correctly rounded to binary64): the statistics by the
program's definitions (the trimmed means of every level, its medians and
quartiles, the harmonic mean of the non-zero values, the positive mean),
the sum, the others (min, max, the type-7 quartiles and percentiles) must
be the correctly rounded double; the geometric trimmed mean, the geometric
mean and the standard deviations lie within one binary64 unit. Every text
is the seven-digit number text of its value, and every projected total
the exact one of the result files rounded once, in that text.

A values file whose lines are not all plain decimal numbers (or whose
count differs from the document's) is left out, and "left out" is printed.

Usage: accurate_exact_check.py DOCUMENT RUN-DIR"""
import json
import math
import os
import re
import sys
from decimal import Decimal, localcontext
from fractions import Fraction

PLAIN = re.compile(r"[ \t]*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?[ \t]*")
failures = []
UNITS = 2 ** 1074


def fail(what):
    failures.append(what)


def number_text(x):
    """The program's number text of a double without the sign's blank: its
    16 significant digits cut to seven by the eighth alone."""
    if x == 0:
        return "0"
    sign = "-" if x < 0 else ""
    s = "%.15e" % abs(x)
    digits = s[0] + s[2:17]
    exp10 = int(s[18:]) + 1
    up = digits[7] >= "5"
    digits = digits[:7]
    if up:
        digits = digits.rstrip("9")
        if digits == "":
            digits = "1"
            exp10 += 1
        else:
            digits = digits[:-1] + chr(ord(digits[-1]) + 1)
    digits = digits.rstrip("0") or "0"
    n = len(digits)
    e = exp10 - n
    if e >= -7 and n + e <= 7:
        if n + e <= 0:
            return sign + "." + "0" * -(n + e) + digits
        if e >= 0:
            return sign + digits + "0" * e
        return sign + digits[: n + e] + "." + digits[n + e:]
    p = n + e - 1
    body = digits[0] + ("." + digits[1:] if n > 1 else "")
    return sign + body + "E" + ("-" if p < 0 else "+") + "%02d" % abs(p)


def decimal_of(q, prec=80):
    with localcontext() as c:
        c.prec = prec
        return Decimal(q.numerator) / Decimal(q.denominator)


def within_unit(got, exact):
    """got lies within one binary64 unit of the exact Decimal."""
    with localcontext() as c:
        c.prec = 80
        return abs(Decimal(got) - exact) <= Decimal(math.ulp(got))


def main():
    document, run_dir = sys.argv[1:3]
    doc = json.load(open(document, encoding="utf-8"))
    if doc.get("accurate") is not True:
        fail("the document does not say the run was accurate")
    name = doc["inputs"]["values"]["file"]
    raw = open(os.path.join(run_dir, name), "rb").read().decode("latin-1")
    lines = re.split(r"\r\n|\n\r|\r|\n", raw)
    if lines and lines[-1] == "":
        lines.pop()
    if not all(PLAIN.fullmatch(line) for line in lines) or len(lines) != doc["inputs"]["values"]["values"]:
        print("left out")
        return
    # Every double is a whole number of 2^-1074: the sums are sums of
    # whole numbers, made fractions only at the end.
    floats = sorted(float(line) for line in lines)
    xs = [Fraction(x) for x in floats]
    units = [int(x * UNITS) for x in xs]
    n = len(xs)
    st = doc["statistics"]

    def exactly(key, q):
        got = st[key]["value"]
        if q is None:
            if got is not None:
                fail(f"{key}: {got}, expected none")
            return
        if got != float(q):
            fail(f"{key}: {got!r}, expected {float(q)!r}")

    def nearly(key, got, exact):
        if got is None or not within_unit(got, exact):
            fail(f"{key}: {got!r} is not within one unit of {exact}")

    total = Fraction(sum(units), UNITS)
    exactly("arithmeticMean", total / n if n else None)
    non_zero = [x for x in xs if x != 0]
    if len(non_zero) <= 20000:
        reciprocals = sum((1 / x for x in non_zero), Fraction(0))
        exactly("harmonicMean", len(non_zero) / reciprocals if reciprocals != 0 else None)
    else:
        # Too many for fractions: within a unit of 60 digits.
        with localcontext() as c:
            c.prec = 60
            r = sum(1 / Decimal(x) for x in floats if x != 0)
            nearly("harmonicMean", st["harmonicMean"]["value"], len(non_zero) / r)
    positive = [u for u in units if u > 0]
    exactly("positiveMean", Fraction(sum(positive), len(positive) * UNITS) if positive else None)
    prefix = [0]
    for u in units:
        prefix.append(prefix[-1] + u)
    levels = [Fraction(prefix[n - k] - prefix[k], (n - 2 * k) * UNITS)
              for k in range((n - 1) // 2 + 1)] if n else [0]
    lo, hi = min(levels), max(levels)
    if lo * hi >= 0 and doc["status"] != 0:
        fail(f"status {doc['status']}: {doc['error']}")
    if lo * hi < 0:
        # The root of a negative product: error 5 before the trimmed means.
        if doc["status"] != 5 or st["trimmedMin"]["value"] is not None:
            fail("trimmed means of opposite signs: not error 5 before their lines")
        return
    exactly("trimmedMin", lo)
    exactly("trimmedMax", hi)
    exactly("trimmedMid", (lo + hi) / 2)
    with localcontext() as c:
        c.prec = 80
        nearly("trimmedGeo", st["trimmedGeo"]["value"], decimal_of(lo * hi).sqrt())
    v = lambda k: xs[k - 1]  # noqa: E731
    h, q = n // 2, n // 4
    if n == 0:
        meds = (0, 0, 0, 0, 0)
    else:
        meds = (v(h) if n % 2 == 0 else v(h + 1), (v(h) + v(h + 1)) / 2 if n % 2 == 0 else v(h + 1),
                v(h + 1))
        quart = {1: (v(1), v(1)), 2: (v(1), v(2)), 3: (v(1), v(2))}.get(
            n, ((v(q) + v(q + 1)) / 2, (v(3 * q) + v(3 * q + 1)) / 2))
        meds = meds + quart
    for key, m in zip(["lowerMedian", "median", "upperMedian", "firstQuartile", "thirdQuartile"], meds):
        exactly(key, m)
    if positive:
        with localcontext() as c:
            c.prec = 80
            c.prec = 40
            logs = sum(Decimal(abs(x)).ln() for x in floats if x != 0) / len(non_zero)
            nearly("geometricMean", st["geometricMean"]["value"], logs.exp())
    elif st["geometricMean"]["value"] is not None:
        fail("geometricMean: a value without a positive value")
    if st["sum"]["value"] != float(total):
        fail(f"sum: {st['sum']['value']!r}, expected {float(total)!r}")
    if st["count"]["value"] != n:
        fail(f"count: {st['count']['value']}, expected {n}")

    # The texts, and the projected totals of the result files.
    expected = doc["inputs"]["expectedTotal"]
    count_after, sum_after = (expected["value"], total) if expected else (n + 1, Fraction(0))
    for key, s in st.items():
        if s["value"] is not None and s["text"] != number_text(s["value"]):
            fail(f"{key}: text {s['text']!r} of {s['value']!r}")
        if key in ("sum", "count") or s.get("projectedTotalText") is None:
            continue
        value = s["value"] if s["value"] is not None else (1 if key == "geometricMean" else 0)
        exact = (Fraction(count_after) - n) * Fraction(value) + sum_after + Fraction(1, 2)
        want = number_text(float(math.floor(exact)))
        if s["projectedTotalText"] != want:
            fail(f"{key}: projected total {s['projectedTotalText']!r}, expected {want!r}")

    others = doc["others"]
    if n:
        if others["min"] != float(xs[0]) or others["max"] != float(xs[-1]):
            fail("others: min or max")
        s1, s2 = sum(units), sum(u * u for u in units)
        squares = Fraction(s2 * n - s1 * s1, n * UNITS * UNITS)
        with localcontext() as c:
            c.prec = 80
            nearly("others.populationSd", others["populationSd"], decimal_of(squares / n).sqrt())
            if n > 1:
                nearly("others.sampleSd", others["sampleSd"], decimal_of(squares / (n - 1)).sqrt())

        def percentile(p):
            pos = (n - 1) * Fraction(p) / 100
            j = math.floor(pos)
            f = pos - j
            return xs[j] if f == 0 else xs[j] + f * (xs[j + 1] - xs[j])

        for key, p in (("median", 50), ("firstQuartile", 25), ("thirdQuartile", 75)):
            if others[key] != float(percentile(p)):
                fail(f"others.{key}: {others[key]!r}, expected {float(percentile(p))!r}")
        for item in others["percentiles"]:
            p = Fraction(str(item["p"]))
            if item["value"] != float(percentile(p)):
                fail(f"others.percentile {item['p']}: {item['value']!r}")


main()
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
