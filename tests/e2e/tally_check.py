"""Checks of qorptally's output for the end-to-end tests.

  tally_check.py board DIR SEED       writes a generated board into DIR
  tally_check.py report JSON REPORT   the JSON's numbers equal the report's
  tally_check.py schema JSON README   the JSON follows the README's schema
  tally_check.py csv JSON CSV [raw]   the CSV reads back as the JSON's rows
  tally_check.py dom DOM JSON TEXT    the page's DOM: one chart per question, no
                                      script, the text shown as text
  tally_check.py bars DOM JSON        each chart: the 20 most counted entries in
                                      order, then one bar for all the others
  tally_check.py preview SCREEN JSON NAME QUESTION
                                      the F2 window on the screen shows the
                                      JSON's numbers of that question
Exits 1 with the reason on the first difference.
"""

import csv
import html.parser
import json
import random
import re
import sys

COLUMNS = ["male", "female", "paid", "free", "overall"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def make_board(directory, seed):
    """Polls description and responses: case variants, repeated users, answers
    with patterns, commas, quotes and code page 437 letters of their own."""
    rng = random.Random(int(seed))
    with open(directory + "/qorpolls.txt", "w") as out:
        out.write("messages 214\n4 FOOD\n5 \\e[1;33mPETS\n")
        out.write("14 What is your \\e[1;31mfavourite\\e[0m food?\n")
        out.write("15 Spicy, \"hot\" food?\\r\\n  (Y/N)\n")
        out.write("34 Do you have a pet?\n")
    users = ["SYSOP", "Sysop", "JOHN_DOE", "jane"] + ["u%d" % i for i in range(40)]
    answers = [b"yes", b"Yes", b"YES", b"no", b"No way", b"maybe", b"pizza pie", b"Pizza Pie",
               b"@", b"*", b"a*", b"ab", b"x", b"", b"sushi", b"S\x81shi", b"  padded",
               b"a, b", b"say \"hi\"", b"1,000"]
    codes = ["M P", "F P", "f p", "? F", "M F", "P", "F"]
    lines = []
    for _ in range(400):
        name = rng.choice(["FOOD", "FOOD", "PETS", "food"])
        user = rng.choice(users)
        first = 2 if rng.random() < 0.2 else 1
        for q in range(first, first + rng.randrange(4)):
            head = ("%-8s%02d %-30s%-4s" % (name, q, user, rng.choice(codes))).encode()
            lines.append(head + rng.choice(answers) + b"\r\n")
    with open(directory + "/qorprsps.txt", "wb") as out:
        out.write(b"".join(lines))
    with open(directory + "/QORPLRPT.SPC", "wb") as out:
        out.write(b"FOOD    01 y* n@ pizza^pie *\r\nFOOD    02 @ @@ S*\r\nPETS    01 *es\r\n")


def percent_text(percent):
    if percent is None:
        return "***"
    return "100" if percent == 100 else "%2d%%" % percent


def label_of(text):
    """The report's 14-character label of an entry's text."""
    raw = text.encode("cp437")
    return (raw[:14] + b" .............")[:14].decode("latin-1")


def report_blocks(path):
    """(key, [(label, counts, percents)], totals) for each question block."""
    line_re = re.compile(r"^(.{11})   (.{14})" + r" +(-?\d+)\((.{3})\)" * 5 + "$")
    blocks, block = [], None
    with open(path, "rb") as report:
        for raw in report.read().decode("latin-1").split("\r\n"):
            raw = raw.lstrip("\f")
            match = line_re.match(raw)
            if match:
                if match.group(1).strip():
                    block = (match.group(1), [], None)
                    blocks.append(block)
                g = match.groups()
                block[1].append((g[1], [int(g[i]) for i in range(2, 12, 2)],
                                 [g[i] for i in range(3, 12, 2)]))
            elif block and re.match(r"^ +\d+ +\d+ +\d+ +\d+ +\d+$", raw):
                blocks[-1] = (block[0], block[1], [int(n) for n in raw.split()])
    return blocks


def json_blocks(tally):
    blocks = []
    for questionnaire in tally["questionnaires"]:
        for question in questionnaire["questions"]:
            key = "%-8s %02d" % (questionnaire["name"], question["number"])
            entries = [(label_of(e["text"]), [e[c]["count"] for c in COLUMNS],
                        [percent_text(e[c]["percent"]) for c in COLUMNS])
                       for e in question["entries"]]
            blocks.append((key, entries, [question["totals"][c] for c in COLUMNS]))
    return blocks


def check_report(json_path, report_path):
    tally = json.load(open(json_path, encoding="utf-8"))
    expected, found = report_blocks(report_path), json_blocks(tally)
    if len(expected) != len(found):
        fail("%d question blocks in the report, %d in the JSON" % (len(expected), len(found)))
    for want, got in zip(expected, found):
        if want != got:
            fail("report block %r differs:\n  report %r\n  json   %r" % (want[0], want, got))


def validate(value, schema, root, where="$"):
    """The parts of JSON Schema that the README's schema uses."""
    if "$ref" in schema:
        schema = root["$defs"][schema["$ref"].split("/")[-1]]
    kinds = schema.get("type")
    kinds = [kinds] if isinstance(kinds, str) else kinds
    type_of = {"object": dict, "array": list, "string": str, "null": type(None)}
    if kinds:
        def is_kind(kind):
            if kind == "integer":
                return isinstance(value, int) and not isinstance(value, bool)
            return isinstance(value, type_of[kind])
        if not any(is_kind(k) for k in kinds):
            fail("%s: %r is not %s" % (where, value, kinds))
    if "enum" in schema and value not in schema["enum"]:
        fail("%s: %r not in %s" % (where, value, schema["enum"]))
    if isinstance(value, int) and not isinstance(value, bool):
        if value < schema.get("minimum", value) or value > schema.get("maximum", value):
            fail("%s: %r out of range" % (where, value))
    if isinstance(value, dict):
        for key in schema.get("required", []):
            if key not in value:
                fail("%s: %s missing" % (where, key))
        properties = schema.get("properties", {})
        for key, item in value.items():
            if key not in properties:
                if schema.get("additionalProperties") is False:
                    fail("%s: unexpected %s" % (where, key))
                continue
            validate(item, properties[key], root, where + "." + key)
    if isinstance(value, list) and "items" in schema:
        for i, item in enumerate(value):
            validate(item, schema["items"], root, "%s[%d]" % (where, i))


def check_schema(json_path, readme_path):
    readme = open(readme_path, encoding="utf-8").read()
    blocks = [b for b in re.findall(r"```json\n(.*?)```", readme, re.S) if "$schema" in b]
    if len(blocks) != 1:
        fail("the README holds %d JSON schemas" % len(blocks))
    schema = json.loads(blocks[0])
    with open(json_path, "rb") as f:
        document = json.loads(f.read().decode("utf-8", errors="strict"))
    validate(document, schema, schema)


def defused(cell):
    """The cell as --csv writes it: a leading ' where a spreadsheet would see a formula."""
    return "'" + cell if cell[:1] in ("=", "+", "-", "@", "\t", "\r") else cell


def check_csv(json_path, csv_path, mode="plain"):
    tally = json.load(open(json_path, encoding="utf-8"))
    cell = (lambda text: text) if mode == "raw" else defused
    expected = [["questionnaire", "question", "question_text", "kind", "text"] +
                [n for c in COLUMNS for n in (c, c + "_percent")]]
    for questionnaire in tally["questionnaires"]:
        for question in questionnaire["questions"]:
            for e in question["entries"]:
                cells = []
                for c in COLUMNS:
                    p = e[c]["percent"]
                    cells += [str(e[c]["count"]), "" if p is None else str(p)]
                expected.append([cell(questionnaire["name"]), str(question["number"]),
                                 cell(question["text"]), e["kind"], cell(e["text"])] + cells)
    raw = open(csv_path, "rb").read()
    if raw and not raw.endswith(b"\r\n"):
        fail("the CSV's last line does not end in CR LF")
    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    if rows != expected:
        for want, got in zip(expected, rows):
            if want != got:
                fail("CSV row differs:\n  want %r\n  got  %r" % (want, got))
        fail("the CSV has %d rows, the JSON %d" % (len(rows), len(expected)))


class Dom(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags, self.texts = [], []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)

    def handle_data(self, data):
        self.texts.append(data)


def check_dom(dom_path, json_path, text):
    dom = Dom()
    dom.feed(open(dom_path, encoding="utf-8").read())
    tally = json.load(open(json_path, encoding="utf-8"))
    questions = sum(len(q["questions"]) for q in tally["questionnaires"])
    if dom.tags.count("svg") != questions:
        fail("%d charts for %d questions" % (dom.tags.count("svg"), questions))
    for tag in ("script", "iframe", "img", "object", "embed", "link"):
        if tag in dom.tags:
            fail("the page holds a %s element" % tag)
    if text not in "".join(dom.texts):
        fail("%r is not shown as text" % text)


class Charts(html.parser.HTMLParser):
    """Of each svg element, its bars: [tooltip, label, count text]."""
    def __init__(self):
        super().__init__()
        self.charts, self.bar, self.tag = [], None, None

    def handle_starttag(self, tag, attrs):
        self.tag = tag
        if tag == "svg":
            self.charts.append([])
        elif tag == "g":
            self.bar = []
            self.charts[-1].append(self.bar)

    def handle_data(self, data):
        if self.bar is not None and self.tag in ("title", "text"):
            self.bar.append(data)


def check_bars(dom_path, json_path):
    charts = Charts()
    charts.feed(open(dom_path, encoding="utf-8").read())
    tally = json.load(open(json_path, encoding="utf-8"))
    questions = [q for t in tally["questionnaires"] for q in t["questions"]]
    if len(charts.charts) != len(questions):
        fail("%d charts for %d questions" % (len(charts.charts), len(questions)))
    for question, bars in zip(questions, charts.charts):
        entries = sorted(question["entries"], key=lambda e: -e["overall"]["count"])
        want = [(e["text"] or "(empty answer)", e["overall"]["count"]) for e in entries[:20]]
        others = entries[20:]
        if others:
            want.append(("All %d others" % len(others) if len(others) > 1 else "1 other answer",
                         sum(e["overall"]["count"] for e in others)))
        got = [(bar[0], int(bar[2].split(" ")[0])) for bar in bars]
        if got != want:
            fail("question %d: bars %r, want %r" % (question["number"], got[:3], want[:3]))
        for bar in bars:
            label = bar[1]
            if label != bar[0] and not (label.endswith("\u2026") and bar[0].startswith(label[:-1])):
                fail("label %r of %r" % (label, bar[0]))


def preview_rows(screen_path):
    """(text, count, percent) of each entry row of the F2 window, and the total."""
    rows, total = [], None
    for line in open(screen_path, encoding="utf-8").read().split("\n")[2:16]:
        text, count, percent = line[3:61].rstrip(), line[61:69].strip(), line[71:74].strip()
        if text == "Total":
            total = int(count)
        elif count.isdigit():
            rows.append((text, int(count), percent))
    return rows, total


def check_preview(screen_path, json_path, name, number):
    tally = json.load(open(json_path, encoding="utf-8"))
    question = [q for t in tally["questionnaires"] if t["name"] == name
                for q in t["questions"] if q["number"] == int(number)][0]
    def row(e):
        return (e["text"][:58], e["overall"]["count"], percent_text(e["overall"]["percent"]).strip())
    patterns = [row(e) for e in question["entries"] if e["kind"] == "pattern"]
    answers = sorted((e for e in question["entries"] if e["kind"] == "answer"),
                     key=lambda e: -e["overall"]["count"])
    rows, total = preview_rows(screen_path)
    want = patterns + [row(e) for e in answers][:len(rows) - len(patterns)]
    if rows != want or total != question["totals"]["overall"]:
        fail("the preview shows %r, total %r; the tally is %r, total %r"
             % (rows, total, want, question["totals"]["overall"]))
    if len(rows) < len(patterns) + min(len(answers), 1):
        fail("the preview shows no uncaught answer")


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"board": make_board, "report": check_report, "schema": check_schema, "csv": check_csv,
     "dom": check_dom, "bars": check_bars, "preview": check_preview}[command](*args)
