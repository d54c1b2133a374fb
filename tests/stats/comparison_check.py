#!/usr/bin/python3
"""--compare and --outliers of korvanex against the reference libraries.

comparison_check.py KORVANEX SCHEMA: runs the program with --format=json
--compare --outliers on random pairs of value files (and on worked
examples), and holds its documents to
  - mpmath at 50 digits: t, the degrees of freedom, the p-value and the
    confidence interval of Welch's and of the pooled t-test, from the same
    binary32 values, the quantile of Student's t solved from the
    regularized incomplete beta function, to 1e-12 relative (a bound of
    the interval to 1e-12 of the half width where it is smaller);
  - scipy.stats.ttest_ind (equal_var False and True): t and p to 1e-12
    relative beyond what its difference of two double means loses; its t.isf, which Debian's scipy takes to only about 1e-9 at
    fractional degrees of freedom, to 1e-8;
  - numpy: the interpolated quartiles, the fences, every outlier with its
    line and whether it is far, and the median absolute deviation, exactly;
  - the document's schema.
Prints what differs and exits 1; exits 77 when a library is missing.
"""
import json
import os
import random
import subprocess
import sys
import tempfile

try:
    import jsonschema
    import mpmath as mp
    import numpy as np
    from scipy import stats
except ImportError as e:
    print(f"{e.name} is not installed; skipping")
    sys.exit(77)

mp.mp.dps = 50
program, schema_file = sys.argv[1], sys.argv[2]
schema = json.load(open(schema_file, encoding="utf-8"))
failures = []


def upper_tail(df, t):
    """P(T > t) for t >= 0, by the regularized incomplete beta function."""
    return mp.betainc(df / 2, mp.mpf(1) / 2, 0, df / (df + t * t), regularized=True) / 2


def upper_quantile(df, tail):
    start = mp.mpf(float(stats.t.isf(float(tail), float(df))))
    return mp.findroot(lambda q: upper_tail(df, q) - tail, start)


def reference(first, second, level, pooled):
    a = [mp.mpf(float(x)) for x in first]
    b = [mp.mpf(float(x)) for x in second]
    n1, n2 = len(a), len(b)
    m1, m2 = mp.fsum(a) / n1, mp.fsum(b) / n2
    v1 = mp.fsum((x - m1) ** 2 for x in a) / (n1 - 1)
    v2 = mp.fsum((x - m2) ** 2 for x in b) / (n2 - 1)
    if pooled:
        df = mp.mpf(n1 + n2 - 2)
        sd = mp.sqrt(((n1 - 1) * v1 + (n2 - 1) * v2) / df)
        se = sd * mp.sqrt(mp.mpf(1) / n1 + mp.mpf(1) / n2)
    else:
        x, y = v1 / n1, v2 / n2
        se = mp.sqrt(x + y)
        df = (x + y) ** 2 / (x * x / (n1 - 1) + y * y / (n2 - 1))
    d = m2 - m1
    t = d / se
    half = upper_quantile(df, (100 - mp.mpf(level)) / 200) * se
    return {"difference": d, "standardError": se, "degreesOfFreedom": df, "t": t,
            "p": 2 * upper_tail(df, abs(t)), "halfWidth": half, "lower": d - half,
            "upper": d + half, "percent": d / m1 * 100, "percentHalfWidth": half / abs(m1) * 100}


def near(name, got, want, rel):
    if got is None or abs(mp.mpf(got) - want) > abs(want) * rel:
        failures.append(f"{name}: {got!r}, the reference gives {mp.nstr(want, 20)}")


def run(directory, values, compared, args):
    with open(os.path.join(directory, "KORVANEX.WRT"), "w") as f:
        f.write("".join(v + "\r\n" for v in values))
    with open(os.path.join(directory, "other.txt"), "w") as f:
        f.write("".join(v + "\n" for v in compared))
    out = subprocess.run([program, "--no-result-files", "--format=json", "--outliers",
                          "--compare=other.txt"] + args, cwd=directory, capture_output=True,
                         check=True, stdin=subprocess.DEVNULL)
    return json.loads(out.stdout)


def check(name, values, compared, level):
    """values and compared: the lines, each exactly a binary32 number."""
    args = ["--pooled"] + ([f"--confidence={level}"] if level != "95" else [])
    with tempfile.TemporaryDirectory() as directory:
        doc = run(directory, values, compared, args)
    jsonschema.validate(doc, schema)
    a = np.array([float(np.float32(v)) for v in values])
    b = np.array([float(np.float32(v)) for v in compared])
    c = doc["comparison"]
    for test, pooled in (("welch", False), ("pooled", True)):
        got = c[test]
        want = reference(a, b, level, pooled)
        for key, x in want.items():
            # A bound close to 0 is the difference less the half width:
            # held to the half width.
            scale = max(abs(x), want["halfWidth"]) if key in ("lower", "upper") else abs(x)
            near(f"{name}: {test}.{key}", got[key], x, 1e-12 * scale / abs(x) if x else 1e-12)
        # scipy subtracts the two means as doubles: where they are close,
        # its t and p keep only what that difference keeps.
        r = stats.ttest_ind(b, a, equal_var=pooled)
        lost = 1e-15 * (abs(a.mean()) + abs(b.mean())) / float(want["standardError"])
        for key, x in (("t", r.statistic), ("p", r.pvalue)):
            if abs(got[key] - x) > 1e-12 * abs(x) + lost:
                failures.append(f"{name}: {test}.{key} {got[key]!r}, scipy gives {x!r}")
        q = stats.t.isf((100 - float(level)) / 200, float(got["degreesOfFreedom"]))
        near(f"{name}: {test}.halfWidth against scipy", got["halfWidth"],
             mp.mpf(float(q)) * want["standardError"], 1e-8)
        proven = want["lower"] > 0 or want["upper"] < 0
        if got["proven"] != proven:
            failures.append(f"{name}: {test}.proven {got['proven']}")
    # The outliers and the median absolute deviation of the values.
    o = doc["outliers"]
    q1, q3 = np.percentile(a, [25, 75])
    iqr = q3 - q1
    fences = {"firstQuartile": q1, "thirdQuartile": q3, "iqr": iqr,
              "lowerInner": q1 - 1.5 * iqr, "upperInner": q3 + 1.5 * iqr,
              "lowerOuter": q1 - 3 * iqr, "upperOuter": q3 + 3 * iqr}
    for key, x in fences.items():
        if o[key] != x:
            failures.append(f"{name}: outliers.{key} {o[key]!r}, numpy gives {x!r}")
    # The document writes a value as the shortest text of its binary32.
    for found in o["values"]:
        found["value"] = float(np.float32(found["value"]))
    expected = [{"file": "KORVANEX.WRT", "line": i + 1, "value": x,
                 "far": bool(x < fences["lowerOuter"] or x > fences["upperOuter"])}
                for i, x in enumerate(a) if x < fences["lowerInner"] or x > fences["upperInner"]]
    if o["values"] != expected or o["count"] != len(expected):
        failures.append(f"{name}: outliers {o['values']}, numpy gives {expected}")
    mad = float(np.median(np.abs(a - np.median(a))))
    if doc["others"]["madRaw"] != mad or doc["others"]["madScaled"] != mad * 1.4826:
        failures.append(f"{name}: MAD {doc['others']['madRaw']}, numpy gives {mad}")
    for i, v in enumerate((a, b)):
        s = c["samples"][i]
        if s["count"] != len(v) or s["min"] != v.min() or s["max"] != v.max() or \
                s["median"] != np.median(v):
            failures.append(f"{name}: samples[{i}] {s}")


def main():
    # Worked examples: Student's sleep data (two drugs), both ways round,
    # and a pair whose spreads differ widely.
    drug1 = "0.7 -1.6 -0.2 -1.2 -0.1 3.4 3.7 0.8 0.0 2.0".split()
    drug2 = "1.9 0.8 1.1 0.1 -0.1 4.4 5.5 1.6 4.6 3.4".split()
    check("sleep", drug1, drug2, "95")
    check("sleep reversed, 90%", drug2, drug1, "90")
    check("unequal spreads", "10 12 11 13 9 30".split(), "20 21 19 22".split(), "99.9")
    # Random pairs: values on a grid of eighths, so that every line is
    # exactly a binary32 number, with many ties, of sizes 2 to 300, some
    # with a far value planted; a shift between the two that is sometimes
    # none.
    rng = random.Random(36)
    levels = ["80", "90", "95", "97.5", "99", "99.9"]
    for k in range(200):
        n1, n2 = rng.randint(2, 300), rng.randint(2, 300)
        scale = rng.choice([1, 8, 64, 1024])
        spread = rng.choice([1, 3, 10])
        shift = rng.choice([0, 0, 1, 5]) * spread

        def sample(n, centre, sd):
            return [str(round(rng.gauss(centre, sd) * scale) / scale) for _ in range(n)]

        values = sample(n1, 100, spread)
        if rng.random() < 0.5:
            values[rng.randrange(n1)] = str(100 + rng.choice([-1, 1]) * 20 * spread)
        compared = sample(n2, 100 + shift, spread * rng.choice([0.5, 1, 2]))
        check(f"pair {k} ({n1} and {n2} values)", values, compared, rng.choice(levels))
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


main()
