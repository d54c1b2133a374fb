#!/usr/bin/env python3
"""The binary64 statistics against exact arithmetic.

  binary64_stats_check.py --small|--large PROGRAM...

PROGRAM (with an emulator before it in a cross build) is
binary64_stats_print; each random value file (one double a line as the 16
hex digits of its bits) is checked against the exact rational statistics
of the program's definitions. Rounded once, so the program's must be the
same double (or "beyond" where the exact value rounds beyond the binary64
range): sum, mean, harmonicMean, positiveMean, trimmedMin, trimmedMax,
trimmedMid, the medians and quartiles, min, max, the type-7 percentiles
and the projected totals. Within one binary64 unit of the exact value:
trimmedGeo, geometricMean, the standard deviations. --small takes the
short sets (of binary32 values among them, where every result must be the
exact rational one), --large those of 16,383 and 100,000 values.
"""
import math
from collections import Counter
import random
import struct
import subprocess
import sys
import tempfile
from decimal import Decimal, localcontext
from fractions import Fraction

UNIT = 2**1074  # every double is a whole number of 2^-1074
LIMIT = (2 - Fraction(1, 2**53)) * 2**1023  # the least magnitude that rounds to infinity
PERCENTAGES = ["0", "10", "33.3", "50", "99.9", "100"]
ROUNDED = ["sum", "mean", "harmonicMean", "positiveMean", "trimmedMin", "trimmedMax",
           "trimmedMid", "lowerMedian", "median", "upperMedian", "firstQuartile",
           "thirdQuartile", "min", "max", "typeSevenFirstQuartile", "typeSevenMedian",
           "typeSevenThirdQuartile"] + ["percentile " + p for p in PERCENTAGES]
NEAR = ["trimmedGeo", "geometricMean", "populationSd", "sampleSd", "standardError"]


def double(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def rounded(q):
    """The exact rational q rounded once, or "beyond"."""
    return "beyond" if abs(q) >= LIMIT else float(q)


def type_seven(ordered, p):
    n = len(ordered)
    h = (n - 1) * Fraction(p) / 100
    j = math.floor(h)
    if h == j or bits(ordered[j]) == bits(ordered[j + 1]):
        return ordered[j]
    a, b = Fraction(ordered[j]), Fraction(ordered[j + 1])
    return float(a + (h - j) * (b - a))


def reciprocal_sum(nonzero):
    """Exact once x and -x have cancelled where few values remain; in
    decimal at 600 digits for many."""
    count = Counter(nonzero)
    left = []
    for v, k in count.items():
        left += [v] * max(k - count.get(-v, 0), 0)
    nonzero = left
    if len(nonzero) <= 3000:
        return sum(1 / Fraction(v) for v in nonzero)
    with localcontext() as c:
        c.prec = 600
        return Fraction(sum(1 / Decimal(v) for v in nonzero))


def expected(values):
    """The exact statistics: rationals rounded once, decimals for the rest."""
    n = len(values)
    ordered = sorted(values, key=lambda v: (v, math.copysign(1, v)))  # -0 first
    units = [int(Fraction(v) * UNIT) for v in ordered]
    total = sum(units)
    positive = [u for u in units if u > 0]
    nonzero = [v for v in ordered if v != 0]
    e = {"sum": rounded(Fraction(total, UNIT)), "mean": float(Fraction(total, UNIT * n)),
         "positiveMean": float(Fraction(sum(positive), UNIT * len(positive))) if positive else None,
         "min": ordered[0], "max": ordered[-1], "exactSum": Fraction(total, UNIT)}
    rsum = reciprocal_sum(nonzero) if nonzero else 0
    e["harmonicMean"] = rounded(len(nonzero) / rsum) if rsum != 0 else None
    # The level means from prefix sums of the sorted values.
    prefix = [0]
    for u in units:
        prefix.append(prefix[-1] + u)
    means = [Fraction(prefix[n - k] - prefix[k], UNIT * (n - 2 * k)) for k in range((n + 1) // 2)]
    low, high = min(means), max(means)
    e.update(trimmedMin=float(low), trimmedMax=float(high), trimmedMid=float((low + high) / 2))
    with localcontext() as c:
        c.prec = 60
        product = low * high
        e["trimmedGeo"] = ("negative-root" if product < 0 else
                           (Decimal(product.numerator) / Decimal(product.denominator)).sqrt())
        if positive:
            logs = sum(Decimal(abs(v)).ln() for v in nonzero)
            e["geometricMean"] = (logs / len(nonzero)).exp()
        else:
            e["geometricMean"] = None
        squares = Decimal(n * sum(u * u for u in units) - total * total) / Decimal(UNIT * UNIT)
        e["populationSd"] = (squares / n / n).sqrt()
        e["sampleSd"] = (squares / n / (n - 1)).sqrt() if n >= 2 else None
        e["standardError"] = (squares / n / (n - 1) / n).sqrt() if n >= 2 else None
    v = lambda i: Fraction(ordered[i - 1])  # noqa: E731, the program's v(1) .. v(n)
    h, q = n // 2, n // 4
    if n % 2 == 0:
        e.update(lowerMedian=float(v(h)), upperMedian=float(v(h + 1)),
                 median=float((v(h) + v(h + 1)) / 2))
    else:
        e.update(lowerMedian=float(v(h + 1)), upperMedian=float(v(h + 1)), median=float(v(h + 1)))
    if n <= 3:
        e.update(firstQuartile=float(v(1)), thirdQuartile=float(v(1 if n == 1 else 2)))
    else:
        e.update(firstQuartile=float((v(q) + v(q + 1)) / 2),
                 thirdQuartile=float((v(3 * q) + v(3 * q + 1)) / 2))
    for name, p in (("typeSevenFirstQuartile", "25"), ("typeSevenMedian", "50"),
                    ("typeSevenThirdQuartile", "75")):
        e[name] = type_seven(ordered, p)
    for p in PERCENTAGES:
        e["percentile " + p] = type_seven(ordered, p)
    return e


def same(got, want):
    if isinstance(want, float) and isinstance(got, float):
        return bits(got) == bits(want) or (got == want == 0 and want == 0 and
                                           math.copysign(1, got) == math.copysign(1, want))
    return got == want


def within_a_unit(got, exact):
    """|got - exact| below one unit of the double nearest to exact."""
    if isinstance(exact, str) or exact is None or isinstance(got, str) or got is None:
        return got == exact
    nearest = float(exact)
    with localcontext() as c:
        c.prec = 100
        return math.isfinite(nearest) and abs(Decimal(got) - exact) < Decimal(math.ulp(nearest))


def compare(got, e):
    faults = []
    for name in ROUNDED:
        if not same(got[name], e[name]):
            faults.append("%s: %r, correctly rounded %r" % (name, got[name], e[name]))
    for name in NEAR:
        if not within_a_unit(got[name], e[name]):
            faults.append("%s: %r, exact %s" % (name, got[name], e[name]))
    for (expected_count, statistic), total in got["totals"].items():
        exact = math.floor((Fraction(expected_count) - len(got["values"])) * Fraction(statistic)
                           + e["exactSum"] + Fraction(1, 2))
        want = rounded(Fraction(exact))
        if not same(total, want):
            faults.append("total of %r with %r: %r, exactly %r" % (statistic, expected_count,
                                                                   total, want))
    return faults


def word(w):
    return w if w in ("absent", "beyond", "negative-root") else float.fromhex(w)


def run(program, path, values):
    out = subprocess.run(program + [path] + PERCENTAGES, check=True, capture_output=True,
                         text=True).stdout
    got = {"totals": {}, "values": values}
    for line in out.splitlines():
        w = line.split()
        if w[0] == "percentile":
            got["percentile " + w[1]] = word(w[2])
        elif w[0] == "total":
            got["totals"][(float.fromhex(w[1]), float.fromhex(w[2]))] = word(w[3])
        else:
            got[w[0]] = None if w[1] == "absent" else word(w[1])
    return got


def random_double(rng, fields):
    """A double of a random sign and fraction, its exponent field in fields."""
    return double(rng.getrandbits(1) << 63 | rng.choice(fields) << 52 | rng.getrandbits(52))


def single(rng, fields):
    """A binary32 value of a random sign and fraction, its field in fields."""
    b = rng.getrandbits(1) << 31 | rng.choice(fields) << 23 | rng.getrandbits(23)
    return struct.unpack("<f", struct.pack("<I", b))[0]


def cancelling(rng, size, fields):
    """Pairs x, -x and triples 1/a - 1/(a + 1) - 1/(a (a + 1)) at random
    scales: sums and reciprocal sums that cancel exactly."""
    values = []
    for _ in range(size):
        x = random_double(rng, fields)
        values += [x, -x]
    for _ in range(rng.randrange(1, 6)):
        scale = rng.choice([1, -1]) * 2.0 ** rng.randrange(-900, 900)
        a = rng.choice([2, rng.randrange(3, 2**20)])
        values += [scale * a, -scale * (a + 1), -scale * a * (a + 1)]
    rng.shuffle(values)
    return values


def small_sets(rng):
    every = range(0, 2047)
    for n in (1, 2, 3, 4, 5, 7, 8, 12):
        yield "%d values" % n, [random_double(rng, every) for _ in range(n)]
    yield "from the definitions", [9.0, 1.0, 2.0]
    yield "zeros of both signs", [0.0, -0.0, 0.0, 6.0]
    yield "opposite trimmed means", [-10.0, 1.0, 2.0]
    yield "middle trimmed mean 0", [-2.0**-1057, 0.0, 2.0**-1059, 2.0**-1059]
    for i in range(150):
        n = rng.randrange(1, 60)
        yield "binary32 values", [single(rng, range(1, 255)) for _ in range(n)]
        yield "binary32 values near its limits", [
            single(rng, list(range(0, 4)) + list(range(250, 255))) for _ in range(n)]
    for i in range(40):
        yield "sums that cancel", cancelling(rng, rng.randrange(0, 20), range(1, 2047))
        yield "cancelling but one", cancelling(rng, 5, range(900, 1100)) + [
            random_double(rng, range(1000, 1050))]
    for i in range(60):
        low = rng.randrange(1, 1990)
        yield "spread over 54 exponents", [random_double(rng, range(low, low + 54))
                                           for _ in range(rng.randrange(2, 40))]
    yield "near the binary64 limits", [random_double(rng, range(2040, 2047)) for _ in range(50)]
    yield "largest, all positive", [abs(random_double(rng, [2046])) for _ in range(50)]
    yield "subnormals", [random_double(rng, [0, 1]) for _ in range(200)]
    yield "reciprocals beyond the range", [5e-324, -1e-323, 1.5e-323]


def large_sets(rng):
    for n in (16383, 100000):
        yield "every exponent, both signs", [random_double(rng, range(0, 2047)) for _ in range(n)]
        yield "near the binary64 limits", [random_double(rng, range(2040, 2047)) for _ in range(n)]
        yield "near the binary32 limits", [single(rng, list(range(0, 3)) + list(range(252, 255)))
                                           for _ in range(n)]
        yield "1 to n", [float(i) for i in rng.sample(range(1, n + 1), n)]
        yield "skewed", [rng.expovariate(1.0) for _ in range(n)]
        yield "mixed signs near 1000", [rng.uniform(-1000, 3000) for _ in range(n)]
        yield "sums that cancel", cancelling(rng, n // 2, range(1000, 1100))


def main():
    which = sys.argv[1]
    program = sys.argv[2:]
    rng = random.Random(20270104)
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name, values in (small_sets if which == "--small" else large_sets)(rng):
            path = scratch + "/values"
            with open(path, "w") as f:
                f.write("".join("%016x\n" % bits(v) for v in values))
            faults = compare(run(program, path, values), expected(values))
            if faults or which == "--large":
                print("%-34s %6d values: %s" % (name, len(values), "FAILED" if faults else "ok"))
            for fault in faults:
                print("   ", fault)
            failed += bool(faults)
    print("failed:", failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
