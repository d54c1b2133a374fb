"""Checks a document of korvanex --format=json against its schema and
against the German report and the result files of the same run: every
statistic's text is the number its report line shows, its value read as a
Single is the number that text shows to seven digits, and every
projected total is the content of its result file.

With --error FILE LINE (LINE - for none) the run ended with an error: the
document holds its number, the English reason, that file and that line.

Usage: json_document_check.py SCHEMA DOCUMENT REPORT RESULT-DIR STATUS [--error FILE LINE]"""
import json
import struct
import sys

import jsonschema

LABELS = {
    "arithmeticMean": "Arithmetisches Mittel:", "harmonicMean": "Harmonisches Mittel:",
    "positiveMean": "Verallgemeineter Mittelwert:", "trimmedMin": "Minimaler Stutzwert:",
    "trimmedMax": "Maximaler Stutzwert:", "trimmedMid": "Mittlerer Stutzwert:",
    "trimmedGeo": "Geometrischer Stutzwert:", "lowerMedian": "Unterer Median:",
    "median": "Medianwert:", "upperMedian": "Oberer Median:", "firstQuartile": "1. Quartil:",
    "thirdQuartile": "3. Quartil:", "geometricMean": "Geometrischer Mittelwert:",
}


def single(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def main():
    schema_path, document_path, report_path, results, status = sys.argv[1:6]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(document_path, "rb") as f:
        raw = f.read()
    document = json.loads(raw.decode("utf-8"))
    jsonschema.validate(document, schema)
    problems = []
    if document["status"] != int(status):
        problems.append(f"status {document['status']}, the report's run {status}")
    report = open(report_path, "rb").read().decode("cp437").split("\r\n")
    shown = {}
    for line in report:
        for name, label in LABELS.items():
            if line.startswith(label) and "(" in line:
                shown[name] = line[len(label):].split("(")[0].strip()
    for name, label in LABELS.items():
        entry = document["statistics"][name]
        if name not in shown:
            if entry["value"] is not None:
                problems.append(f"{name}: a value the report does not show")
            continue
        if entry["text"] != shown[name]:
            problems.append(f"{name}: text {entry['text']!r}, the report shows {shown[name]!r}")
        # The report shows the Single in seven significant digits.
        value = single(entry["value"]) if entry["value"] is not None else None
        if value is None or abs(float(shown[name]) - value) > 5.000001e-7 * abs(value):
            problems.append(f"{name}: {entry['value']!r} is not the number {shown[name]}")
    for name, entry in document["statistics"].items():
        if entry.get("projectedTotalText") is None:
            continue
        try:
            content = open(f"{results}/{entry['resultFile']}", "rb").read()
        except OSError:
            continue  # --no-result-files, or a run that ended first
        if content != entry["projectedTotalText"].encode() + b"\r\n":
            problems.append(f"{name}: projected total {entry['projectedTotalText']!r}, "
                            f"{entry['resultFile']} holds {content!r}")
    if sys.argv[6:7] == ["--error"]:
        file, line = sys.argv[7], None if sys.argv[8] == "-" else int(sys.argv[8])
        error = document["error"] or {}
        if error.get("number") != int(status):
            problems.append(f"error number {error.get('number')!r}, the status {status}")
        if not error.get("reason"):
            problems.append(f"error without its English reason: {error!r}")
        if (error.get("file"), error.get("line")) != (file, line):
            problems.append(f"error at {error.get('file')!r}:{error.get('line')!r}, not {file}:{line}")
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
