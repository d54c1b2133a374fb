#!/usr/bin/env python3
"""scanNumberBinary64 against exact decimal arithmetic.

  binary64_numbers_check.py PROGRAM...

PROGRAM (with an emulator before it in a cross build) is
binary64_numbers_print. Random texts in the program's number forms (signs
with blanks behind them, blanks between digits, a point, an exponent
letter E or D of either case with or without digits, a comma, a type mark
or other bytes ending the number) and the hard cases of decimal to binary
(the decimal midpoints between neighbouring doubles, and those a digit
below and above them): each value must be the exact value of its digits
rounded once to binary64 (Python's float() of a Fraction), error 6 where
that rounds beyond the range, and +0 for a number of zeros.
"""
import random
import subprocess
import sys
import tempfile
from fractions import Fraction

LIMIT = (2 - Fraction(1, 2**53)) * 2**1023  # the least magnitude that rounds to infinity


def spaced(rng, s):
    """s with blanks and tabs between some of its characters."""
    return "".join(c + (rng.choice(" \t") if rng.random() < 0.1 else "") for c in s)


def random_text(rng):
    """A text and the exact value of the number at its front."""
    digits = "".join(rng.choice("0123456789") for _ in range(rng.choice([1, 3, 17, 19, 40, 150])))
    if rng.random() < 0.3:
        digits = "0" * rng.randrange(1, 5) + digits
    point = rng.randrange(0, len(digits) + 1)
    exponent = 0
    written = ""
    r = rng.random()
    if r < 0.6:
        exponent = rng.randrange(-400, 400)
        if rng.random() < 0.05:
            exponent = rng.choice([-99999, 99999])
        written = rng.choice("EeDd") + rng.choice(["", " "]) + ("%+d" % exponent if rng.random() < 0.5
                                                                  else str(exponent))
    elif r < 0.7:
        written = rng.choice("EeDd") + rng.choice(["", "+", "-"])  # no digits: exponent 0
    mantissa = digits[:point] + "." + digits[point:] if rng.random() < 0.8 else digits
    if "." not in mantissa:
        point = len(digits)
    sign = rng.choice(["", "-", "+", "- ", "-\t "])
    end = rng.choice(["", ",5", "#", "!", " x", "  ", ".9"]) if "." in mantissa else rng.choice(
        ["", ",5", "#", "!", " x"])
    text = rng.choice(["", " ", "\t"]) + sign + spaced(rng, mantissa) + written + end
    value = Fraction(int(digits)) * Fraction(10) ** (exponent - (len(digits) - point))
    if len(text.lstrip(" \t")) > 255 or (written and " " in written and end == " x"):
        return random_text(rng)
    return text, -value if sign.startswith("-") else value


def midpoint_texts(rng):
    """Texts of the exact midpoint of two neighbouring doubles, and of the
    decimal a unit of its last digit below and above it."""
    for _ in range(3000):
        e = rng.choice([rng.randrange(-60, 60), rng.randrange(-1074, 1000)])
        m = rng.getrandbits(52) | (1 << 52)
        mid = Fraction(2 * m + 1) * Fraction(2) ** (e - 1)  # halfway from m 2^e to (m + 1) 2^e
        if mid >= LIMIT:
            continue
        # The exact decimal: mid = n / 2^k = n 5^k / 10^k.
        k = max(0, -(e - 1))
        n = mid * 2**k
        whole = int(n * 5**k)
        digits = str(whole)
        if len(digits) > 240:
            digits = digits[:240]  # its first digits: below the midpoint
        scale = Fraction(10) ** (len(str(whole)) - len(digits) - k)
        base = int(digits)
        for delta in (0, -1, 1):
            yield "%de%d" % (base + delta, (len(str(whole)) - len(digits) - k)), (
                Fraction(base + delta) * scale)


def expected(value):
    if abs(value) >= LIMIT:
        return "error 6"
    return float(value).hex()  # +0 for 0


def main():
    program = sys.argv[1:]
    rng = random.Random(20270104)
    cases = [random_text(rng) for _ in range(20000)] + list(midpoint_texts(rng))
    with tempfile.TemporaryDirectory() as scratch:
        path = scratch + "/texts"
        with open(path, "w") as f:
            f.write("".join(t.encode("latin-1").hex() + "\n" for t, _ in cases))
        out = subprocess.run(program + [path], check=True, capture_output=True,
                             text=True).stdout.splitlines()
    failed = 0
    for (text, value), got in zip(cases, out):
        want = expected(value)
        if got != "error 6":
            got = float.fromhex(got).hex()
        if got != want:
            failed += 1
            if failed <= 20:
                print("%r: %s, exactly %s" % (text, got, want))
    print("%d texts, %d wrong" % (len(cases), failed))
    return 1 if failed or len(out) != len(cases) else 0


if __name__ == "__main__":
    sys.exit(main())
