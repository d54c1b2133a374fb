#!/usr/bin/env python3
"""The accurate statistics against exact arithmetic.

  accurate_stats_check.py PROGRAM...      random value files, each checked
  accurate_stats_check.py --expected FILE the expected results of one file

A value file holds one Single a line as the 8 hex digits of its bits.
PROGRAM (with an emulator before it in a cross build) is
accurate_stats_print. The expected sums, means, harmonic means and
percentiles are exact rationals rounded once (Fraction to float is
correctly rounded): the program's must be the same double, and a harmonic
mean absent exactly where the sum of the reciprocals is 0. The others are
compared within the error the module states, half a binary64 unit of the
exact value plus:
  geometricMean                2^-60 of the value
  populationSd, sampleSd,      2^-60 of the value
  standardError
  trimmed geo                  2^-62 of the value
Exact, as the same double: sum, mean, harmonicMean, positiveMean, min, max,
range, the percentiles, the median and quartiles, the trimmed min, max and
mid. Logarithms, exponentials and square roots use
decimal at 60 digits, far beyond those errors.
"""
import math
import random
import struct
import subprocess
import sys
import tempfile
from decimal import Decimal, localcontext
from fractions import Fraction

UNIT = 2**149  # every Single is a whole number of 2^-149
# Percentages as typed: whole, short and long decimals that no binary
# fraction holds, and the ends.
PERCENTAGES = ["0", "1", "7", "25", "28", "33.3", "33.33333333333333333333333333", "50", "90",
               "99.9", "99.99999999999999999999", "100", "100.000"]


def read_values(path):
    with open(path) as f:
        return [struct.unpack("<f", struct.pack("<I", int(w, 16)))[0] for w in f.read().split()]


def write_values(path, values):
    with open(path, "w") as f:
        for v in values:
            f.write("%08x\n" % struct.unpack("<I", struct.pack("<f", v))[0])


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def rounded(q):
    """The exact rational q rounded once to a double, infinite beyond."""
    try:
        return float(q)
    except OverflowError:
        return math.copysign(math.inf, q)


def expected(values):
    """Exact results where they are rounded once, else decimal values."""
    n = len(values)
    units = [int(Fraction(v) * UNIT) for v in values]
    ordered_units = sorted(units)
    total = sum(units)
    positive = [u for u in units if u > 0]
    nonzero = [v for v in values if v != 0]
    e = {
        "sum": float(Fraction(total, UNIT)),
        "mean": float(Fraction(total, UNIT * n)),
        "positiveMean": float(Fraction(sum(positive), UNIT * len(positive))) if positive else None,
        "min": min(values),
        "max": max(values),
        "range": max(values) - min(values),  # one IEEE subtraction
    }
    with localcontext() as c:
        c.prec = 100
        if nonzero:
            # Rounded once, and the exact value in decimal.
            rsum = sum(1 / Fraction(v) for v in nonzero)
            mean = len(nonzero) / rsum if rsum != 0 else None
            e["harmonicMeanRounded"] = rounded(mean) if mean is not None else None
            e["harmonicMean"] = (Decimal(mean.numerator) / Decimal(mean.denominator)
                                 if mean is not None else None)
            c.prec = 60
            logs = {}
            for v in nonzero:
                if abs(v) not in logs:
                    logs[abs(v)] = Decimal(abs(v)).ln()
            e["geometricMean"] = (sum(logs[abs(v)] for v in nonzero) / len(nonzero)).exp()
        else:
            e["harmonicMean"] = e["harmonicMeanRounded"] = e["geometricMean"] = None
        c.prec = 60
        # n * sum (x - mean)^2 = n sum X^2 - (sum X)^2, in units of 2^-298.
        squares = Decimal(n * sum(u * u for u in units) - total * total) / Decimal(UNIT * UNIT)
        e["populationSd"] = (squares / n / n).sqrt()
        e["sampleSd"] = (squares / n / (n - 1)).sqrt() if n >= 2 else None
        e["standardError"] = (squares / n / (n - 1) / n).sqrt() if n >= 2 else None
    ordered = sorted(values, key=lambda v: (v, math.copysign(1, v)))  # -0 first
    for p in PERCENTAGES:
        h = (n - 1) * Fraction(p) / 100
        j = math.floor(h)
        if h == j or bits(ordered[j]) == bits(ordered[j + 1]):
            e["percentile " + p] = ordered[j]
        else:
            a, b = Fraction(ordered[j]), Fraction(ordered[j + 1])
            e["percentile " + p] = float(a + (h - j) * (b - a))
    for k, l in trim_levels(n):
        low = sum(ordered_units[k:n - k])
        high = sum(ordered_units[l:n - l])
        a = Fraction(low, UNIT * (n - 2 * k))
        b = Fraction(high, UNIT * (n - 2 * l))
        with localcontext() as c:
            c.prec = 60
            geo = (Decimal(abs(a.numerator * b.numerator)) /
                   Decimal(a.denominator * b.denominator)).sqrt()
        e["trimmed %d %d" % (k, l)] = (float(a), float(b), float((a + b) / 2), geo)
    for name, p in (("median", "50"), ("firstQuartile", "25"), ("thirdQuartile", "75")):
        h = (n - 1) * Fraction(p) / 100
        j = math.floor(h)
        if h == j or bits(ordered[j]) == bits(ordered[j + 1]):
            e[name] = ordered[j]
        else:
            a, b = Fraction(ordered[j]), Fraction(ordered[j + 1])
            e[name] = float(a + (h - j) * (b - a))
    return e


def trim_levels(n):
    """The pairs of trim levels that accurate_stats_print prints."""
    top = (n - 1) // 2
    return [(0, top), (top, 0), (top // 3, top // 2)]


def within(got, exact, relative, what):
    """|got - exact| <= half a unit of the rounded exact value + relative."""
    exact = Decimal(exact) if not isinstance(exact, Decimal) else exact
    rounded = float(exact)
    with localcontext() as c:
        c.prec = 100
        allowed = Decimal(math.ulp(rounded)) / 2 + Decimal(relative)
        if abs(Decimal(got) - exact) > allowed:
            return "%s: %r, exact %s (allowed %.3g)" % (what, got, exact, allowed)
    return None


def compare(got, e):
    faults = []
    exact = dict(e, harmonicMean=e["harmonicMeanRounded"])
    for name in ["sum", "mean", "harmonicMean", "positiveMean", "min", "max", "range",
                 "median", "firstQuartile", "thirdQuartile"] + [
            "percentile " + p for p in PERCENTAGES]:
        if (got[name] is None) != (exact[name] is None) or (
                got[name] is not None and bits(got[name]) != bits(exact[name])):
            faults.append("%s: %r, correctly rounded %r" % (name, got[name], exact[name]))
    for name in ("geometricMean", "sampleSd", "standardError"):
        if (got[name] is None) != (e[name] is None):
            faults.append("%s: %r, expected %r" % (name, got[name], e[name]))
    if got["geometricMean"] is not None and e["geometricMean"] is not None:
        bound = e["geometricMean"] * Decimal(2) ** -60
        faults.append(within(got["geometricMean"], e["geometricMean"], bound, "geometricMean"))
    for name in ("populationSd", "sampleSd", "standardError"):
        if got[name] is not None and e[name] is not None:
            faults.append(within(got[name], e[name], e[name] * Decimal(2) ** -60, name))
    for name in (k for k in e if k.startswith("trimmed ")):
        lo, hi, mid, geo = e[name]
        if got[name][:3] != (lo, hi, mid):
            faults.append("%s: %r, correctly rounded %r" % (name, got[name][:3], (lo, hi, mid)))
        faults.append(within(got[name][3], geo, geo * Decimal(2) ** -62, name + " geo"))
    return [f for f in faults if f]


def run(program, path):
    out = subprocess.run(program + [path] + PERCENTAGES, check=True, capture_output=True,
                         text=True).stdout
    got = {}
    for line in out.splitlines():
        words = line.split()
        if words[0] == "trimmed":
            got["trimmed %s %s" % (words[1], words[2])] = tuple(float.fromhex(w) for w in words[3:])
        elif words[0] == "percentile":
            got["percentile " + words[1]] = float.fromhex(words[2])
        else:
            got[words[0]] = None if words[1] == "absent" else float.fromhex(words[1])
    return got


def single(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def random_single(rng, fields):
    """A Single of a random sign and fraction, its exponent field in fields."""
    return single(rng.getrandbits(1) << 31 | rng.choice(fields) << 23 | rng.getrandbits(23))


def data_sets(rng):
    most = 16383
    every = range(0, 255)
    yield "every exponent, both signs", [random_single(rng, every) for _ in range(most)]
    yield "near the Single limits", [random_single(rng, range(250, 255)) for _ in range(most)]
    yield "largest values, all positive", [abs(random_single(rng, [254])) for _ in range(most)]
    yield "subnormals and zeros", [random_single(rng, [0]) if rng.random() < 0.9 else
                                   rng.choice([0.0, -0.0]) for _ in range(most)]
    yield "close to 1000", [single(struct.unpack("<I", struct.pack("<f", 1000.0))[0]
                                   + rng.randrange(-50, 50)) for _ in range(most)]
    yield "a third zeros", [rng.choice([0.0, -0.0]) if rng.random() < 0.3 else
                            random_single(rng, range(100, 160)) for _ in range(1000)]
    yield "1 to 16383", [float(i) for i in rng.sample(range(1, most + 1), most)]
    yield "all of one sign, tiny to huge", [abs(random_single(rng, every)) for _ in range(5000)]
    # The sd of nearly constant values depends on the error of the mean.
    thousand = struct.unpack("<I", struct.pack("<f", 1000.0))[0]
    for above in (1, 3, 5, 7, 9):
        yield "1000, a few a unit above", [single(thousand + (i < above)) for i in range(12345)]
    for n in (1, 2, 3, 5):
        yield "%d values" % n, [random_single(rng, range(1, 255)) for _ in range(n)]
    # Reciprocals that cancel exactly: x and -x, 1/3 - 1/2 + 1/6 and
    # 1/a - 1/(a + 1) - 1/(a (a + 1)) at random scales and signs, in any
    # order; the later half with one more value, whose reciprocal is all
    # that remains.
    for i in range(60):
        beside = i >= 30
        values = []
        for _ in range(rng.randrange(0, 20)):
            x = random_single(rng, range(1, 255))
            values += [x, -x]
        for _ in range(rng.randrange(1, 6)):
            scale = rng.choice([1, -1]) * 2.0 ** rng.randrange(-100, 100)
            a = rng.choice([2, rng.randrange(3, 4096)])
            values += [scale * a, -scale * (a + 1), -scale * a * (a + 1)]
        if beside:
            values.append(random_single(rng, range(1, 255)))
        rng.shuffle(values)
        yield "reciprocals that cancel" + (", one beside" if beside else ""), values
    # Random values and three more, each the Single nearest to minus the
    # reciprocal of the sum so far: the reciprocals cancel to about 2^-70
    # of their magnitudes, over many different significands.
    for size in (10, 2000):
        values = [random_single(rng, range(117, 137)) for _ in range(size)]
        rsum = sum(1 / Fraction(v) for v in values)
        for _ in range(3):
            values.append(struct.unpack("<f", struct.pack("<f", float(-1 / rsum)))[0])
            rsum += 1 / Fraction(values[-1])
        yield "reciprocals cancelled by three more", values
    # Neighbours of opposite signs: their reciprocals nearly cancel.
    for size in (2, 10, 1000):
        values = []
        for _ in range(size // 2):
            x = random_single(rng, range(1, 254))
            values += [x, -single(struct.unpack("<I", struct.pack("<f", x))[0] + 1)]
        yield "neighbours of opposite signs", values
    # Sums that a double does not hold: rounding the sum before dividing
    # gives another mean in a good part of them.
    for i in range(300):
        low = rng.randrange(1, 200)
        values = [random_single(rng, range(low, low + 54)) for _ in range(rng.randrange(2, 40))]
        yield "spread over 54 exponents", values


def main():
    if sys.argv[1:2] == ["--expected"]:
        for name, value in expected(read_values(sys.argv[2])).items():
            print(name, value)
        return 0
    program = sys.argv[1:]
    rng = random.Random(20240611)
    failed = 0
    previous = None
    with tempfile.TemporaryDirectory() as scratch:
        for name, values in data_sets(rng):
            path = scratch + "/values"
            write_values(path, values)
            faults = compare(run(program, path), expected(read_values(path)))
            if faults or name != previous:
                print("%-34s %5d values: %s" % (name, len(values), "ok" if not faults else "FAILED"))
            previous = name
            for f in faults:
                print("   ", f)
            failed += bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
