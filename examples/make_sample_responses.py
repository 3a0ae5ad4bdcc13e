#!/usr/bin/env python3
"""Writes the sample board's responses file, examples/board/qorprsps.txt.

The polls module appends one line per answered question: the questionnaire name
in columns 0-7, the question number, the user-ID, the sex and payment codes and,
from column 45, the answer. A user who answers a questionnaire again appends a
new block in question order below the older ones. Some lines carry tabs before
column 45 (they expand to the same columns), some end in LF alone, and a few
have a single code after the user-ID, as older versions of the module wrote.

Usage: python3 examples/make_sample_responses.py > examples/board/qorprsps.txt
"""
import random
import sys

QUESTIONNAIRES = {
    "FAVFOOD": [
        ["Pizza", "pizza", "PIZZA with anchovies", "Sushi", "sushi", "Tacos", "Lasagne",
         "Fish and chips", "curry", "Curry"],
        ["Y", "y", "Yes", "yes please", "N", "n", "No", "NO WAY", "sometimes"],
        ["Cereal", "cereal", "Toast", "toast and jam", "Eggs and bacon", "nothing",
         "Coffee only", "coffee only"],
    ],
    "PETS": [
        ["Y", "y", "Yes", "N", "no"],
        ["A", "a", "B", "b", "C", "D", "d", "E", "e", "Ferret"],
        ["1", "2", "0", "3", "two", "lots"],
        ["Rex", "Fluffy", "Goldie", "Tweety", "rex", "Mr. Whiskers", "Bubbles"],
    ],
    "BBSPOLL": [
        ["A friend", "a friend told me", "my friend Bob", "BBS list", "bbs list",
         "Magazine", "FidoNet", "Saw it on another board"],
        ["A", "a", "B", "C", "c", "D", "E", "e"],
        ["D", "d", "W", "w", "M", "m", "daily", "Weekly"],
        ["5", "4", "3", "4", "5", "2", "1", "5"],
        ["More file areas", "Keep it up!", "more games please", "More games please",
         "Faster modems", "", "none", "None"],
    ],
}

USERS = [
    "SYSOP", "JSMITH", "MARY_JONES", "BOBW", "Dave.K", "ALICE", "Trekker", "NIGHTOWL",
    "RAY_B", "SUSAN", "GEORGE", "PETE_THE_GEEK", "LINDA", "Modem_Man", "KAREN_T", "BILL",
    "ZAPHOD", "Q-BERT", "ELAINE", "FRANK_N", "GINA", "HAL9000", "IRENE", "JACK",
    "Kim_Lee", "LARRY", "MONICA", "NED", "OLIVIA", "PAUL", "QUINN", "ROSA", "STEVE_O",
    "TINA", "ULRICH", "VERA",
]


def unexpand(prefix):
    """Runs of two or more blanks that end on a tab stop become tabs."""
    out = ""
    for start in range(0, len(prefix), 8):
        chunk = prefix[start:start + 8]
        stripped = chunk.rstrip(" ")
        if len(chunk) == 8 and len(chunk) - len(stripped) >= 2:
            chunk = stripped + "\t"
        out += chunk
    return out


def response_line(rng, name, question, user, sex, paid, answer):
    line = "%-8s%02d %-30s%s %s %s" % (name, question, user, sex, "P" if paid else "N", answer)
    if rng.random() < 0.04:  # one code only: the payment code
        line = "%-8s%02d %-30s  %s " % (name, question, user, "P" if paid else "N")
    if rng.random() < 0.08:
        line = unexpand(line[:40]) + line[40:]
    return line + ("\n" if rng.random() < 0.3 else "\r\n")


def main():
    rng = random.Random(1996)
    sexes = {user: rng.choice("MMF") for user in USERS}
    paid = {user: rng.random() < 0.4 for user in USERS}
    visits = []
    for user in USERS:
        for name in QUESTIONNAIRES:
            if rng.random() < 0.55:
                for _ in range(rng.choice([1, 1, 2, 3])):
                    visits.append((rng.random(), user, name))
    visits.sort()
    lines = []
    for _, user, name in visits:
        questions = QUESTIONNAIRES[name]
        first = 2 if rng.random() < 0.03 else 1  # a block cut short at its start
        for number in range(first, len(questions) + 1):
            answer = rng.choice(questions[number - 1])
            lines.append(response_line(rng, name, number, user, sexes[user], paid[user], answer))
    sys.stdout.buffer.write("".join(lines).encode("ascii"))


if __name__ == "__main__":
    main()
