"""Every numeric column of public data sets with headers, empty cells and NA
(the data of Debian's python3-statsmodels), read by korvanex as a field of
CSV with the lines that hold no number left out, against pandas.read_csv of
the same file: the same count, and the accurate mean equal to the exact mean
of pandas' values as single-precision numbers (korvanex keeps each value as
one), within the single-precision rounding of pandas' own mean.

usage: csv_against_pandas.py KORVANEX"""
import json
import os
import subprocess
import sys
import tempfile
from fractions import Fraction

try:
    import numpy
    import pandas
    import statsmodels.datasets
except ImportError as e:
    print(f"{e.name} is not installed; skipping")
    sys.exit(77)

korvanex = sys.argv[1]
data = os.path.dirname(statsmodels.datasets.__file__)
sets = ["co2/co2.csv", "fertility/fertility.csv", "heart/heart.csv"]
failures = 0
columns = 0
with tempfile.TemporaryDirectory() as work:
    for name in sets:
        path = os.path.join(data, name)
        frame = pandas.read_csv(path)
        for index, column in enumerate(frame.columns):
            if not pandas.api.types.is_numeric_dtype(frame[column]):
                continue
            values = frame[column].dropna()
            # A name of digits would count the fields: those go by number.
            field = str(index + 1) if column.isdigit() else column
            run = subprocess.run(
                [korvanex, "--no-result-files", "--format=json", "--header", f"--field={field}",
                 "--skip-invalid", path], cwd=work, capture_output=True)
            where = f"{name} {column!r}"
            if run.returncode != 0:
                print(f"{where}: status {run.returncode}: {run.stderr.decode()}")
                failures += 1
                continue
            document = json.loads(run.stdout)
            columns += 1
            count = document["inputs"]["values"]["values"]
            if count != len(values):
                print(f"{where}: {count} values, pandas {len(values)}")
                failures += 1
                continue
            if count == 0:
                continue
            singles = [Fraction(float(numpy.float32(v))) for v in values]
            exact = float(sum(singles) / len(singles))
            accurate = document["statistics"]["arithmeticMean"]["accurate"]
            plain = float(values.mean())
            if accurate != exact or abs(accurate - plain) > 6e-8 * abs(plain):
                print(f"{where}: accurate mean {accurate!r}, exact {exact!r}, pandas {plain!r}")
                failures += 1
print(f"{columns} columns of {len(sets)} data sets, {failures} failures")
sys.exit(1 if failures or columns == 0 else 0)
