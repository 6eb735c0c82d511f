#!/usr/bin/env python3
"""Writes the large files the benchmarks and the large-file test open.

Usage: generate.py KIND BYTES OUTPUT
  text  ASCII prose, LF line breaks, lines of about 60 characters; every
        20th line ends with the word "quartz", which occurs nowhere else,
        so a search for it has a match per 20 lines (16,000 in 20 MB).
  line  one line of minified-script-like ASCII, ended by a single LF.
  cpp   C++-like source with comments, strings, numbers and keywords.
  all   the standard set into the folder OUTPUT (BYTES is ignored):
        text-20mb.txt, text-100mb.txt, one-line-2mb.js, code-1.9mb.cpp.

The output is the same on every run and every machine, and never longer than
BYTES: generation stops at the last whole line that fits.
"""

import os
import sys

MARKER = "quartz"
WORDS = (
    "the of and to in is was for on that with as by at from his her an were "
    "are which this be or have had not but they one all their has been would "
    "there more when will some into other time only new could about these "
    "after first two may also over such most any where then than through made "
    "before between water under while each state river table garden window "
    "letter number harbour morning evening bridge market station orchard "
    "village lantern meadow copper silver pebble ribbon candle engine signal"
).split()


class Lcg:
    """A small linear congruential generator: the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % bound


def write_lines(path, limit, line_at):
    """Writes line_at(0), line_at(1), ... while the total stays within limit."""
    written = 0
    number = 0
    with open(path, "w", encoding="ascii", newline="") as out:
        while True:
            batch = []
            for _ in range(10000):
                line = line_at(number)
                if written + len(line) > limit:
                    out.write("".join(batch))
                    return
                batch.append(line)
                written += len(line)
                number += 1
            out.write("".join(batch))


def text_lines():
    random = Lcg(20240611)
    bodies = []
    for _ in range(4093):
        words = []
        length = 0
        target = 44 + random.next(16)
        while length < target:
            word = WORDS[random.next(len(WORDS))]
            words.append(word)
            length += len(word) + 1
        sentence = " ".join(words)
        bodies.append(sentence[0].upper() + sentence[1:] + ".")
    pool = len(bodies)

    def line_at(number):
        tail = " " + MARKER if number % 20 == 19 else ""
        return "%07d %s%s\n" % (number + 1, bodies[number % pool], tail)

    return line_at


def one_line(path, limit):
    random = Lcg(7)
    pieces = []
    size = 1  # the final LF
    index = 0
    while True:
        a, b = random.next(1000), random.next(97)
        piece = ('function f%d(a,b){var c=a*%d+b;return c>%d?"k%d":c}' % (index, b, a, index)
                 if index % 3 else 'var v%d={x:%d,y:[%d,%d],s:"%s"};' % (index, a, b, a + b, WORDS[b % len(WORDS)]))
        if size + len(piece) > limit:
            break
        pieces.append(piece)
        size += len(piece)
        index += 1
    with open(path, "w", encoding="ascii", newline="") as out:
        out.write("".join(pieces) + "\n")


CPP_UNIT = """\
// Keeps the {word} table of unit {n} in step with its readers.
struct {Name}{n} {{
    int count = {a};
    double ratio = {b}.{a}e-3;
    std::string label = "{word} #{n}\\t(unit)";
    std::vector<int> values;

    /* Returns the sum of the values above the threshold;
       an empty table gives zero. */
    long sum(int threshold) const
    {{
        long total = 0;
        for (const int value : values) {{
            if (value > threshold && value != 0x{a:x})
                total += value * {b};
        }}
        return total;
    }}
}};

template <typename T>
static bool check{Name}{n}(const T &item, char separator = '{sep}')
{{
    switch (item.count % 4) {{
    case 0: return item.label.find(separator) != std::string::npos;
    case 1: return item.ratio < {b}.5;
    default: break;
    }}
    return !item.values.empty() && item.sum({a}) > 0;
}}

"""


def cpp_lines():
    random = Lcg(1999)

    def line_at(number):
        if number == 0:
            return "#include <string>\n#include <vector>\n\nnamespace bench {\n\n"
        word = WORDS[random.next(len(WORDS))]
        return CPP_UNIT.format(n=number, Name=word.capitalize(), word=word, a=random.next(5000),
                               b=random.next(100), sep=",;:|"[number % 4])

    return line_at


def generate(kind, limit, path):
    if kind == "text":
        write_lines(path, limit, text_lines())
    elif kind == "line":
        one_line(path, limit)
    elif kind == "cpp":
        write_lines(path, limit - len("}\n"), cpp_lines())
        with open(path, "a", encoding="ascii", newline="") as out:
            out.write("}\n")
    else:
        sys.exit("unknown kind %r: text, line, cpp or all" % kind)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    kind, limit, path = sys.argv[1], int(float(sys.argv[2])), sys.argv[3]
    if kind == "all":
        os.makedirs(path, exist_ok=True)
        for kind, limit, name in (("text", 20e6, "text-20mb.txt"), ("text", 100e6, "text-100mb.txt"),
                                  ("line", 2e6, "one-line-2mb.js"), ("cpp", 1.9e6, "code-1.9mb.cpp")):
            generate(kind, int(limit), os.path.join(path, name))
    else:
        generate(kind, limit, path)


if __name__ == "__main__":
    main()
