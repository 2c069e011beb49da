#!/usr/bin/env python3
"""Counts the hyphenation of Tansel's and the peer's PDFs of each bench text and prints the table.

For every FOLDER/NAME.json it reads NAME.tansel.pdf and NAME.peer.pdf through poppler's word
boxes (pdftotext -bbox) and counts, among the justified body lines (set from the text area's left
edge, or its indent, to its right edge), those that end in a hyphen the breaking added: a line
ending in "-" whose word and the next line's first word do not make one of the text's own
hyphenated compounds. It also finds the longest run of such lines and the pages whose last body
line is one. Exits 1 when a share is over MAX_RATIO times the peer's, a run is longer than
MAX_RUN, or one page in eight or more ends on a hyphen.
"""

import json
import re
import subprocess
import sys
from pathlib import Path

POINTS_PER_CM = 72 / 2.54
PAGE_WIDTH = 13 * POINTS_PER_CM
MARGIN_SIDE = 1.4 * POINTS_PER_CM
MARGIN_TOP = 1.55 * POINTS_PER_CM
MARGIN_BOTTOM = 1.7 * POINTS_PER_CM
BODY_SIZES = (14.0, 17.5)  # word-box heights of 10.5pt Literata, italics and bold included
MAX_RATIO = 1.15
MAX_RUN = 2

WORD = re.compile(
    r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>')
PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', re.S)
HYPHENS = ("-", "\u2010", "\u00ad")
ENTITIES = {"&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&apos;": "'"}


def unescape(text):
    for entity, character in ENTITIES.items():
        text = text.replace(entity, character)
    return text


def bare(word):
    """The word without the punctuation around it, lower-cased."""
    return word.strip(".,;:!?«»\u201c\u201d\u2014\u00a0\u202f()\"'*").lower()


def compounds(model_path):
    """Every hyphenated word of the text, as the line-end test meets it."""
    model = json.loads(Path(model_path).read_text())
    found = set()
    for item in model["content"]:
        text = " ".join(run["text"] for run in item.get("runs", []))
        for word in re.split(r"[\s\u00a0\u202f]+", text):
            word = bare(word)
            if "-" in word.strip("-"):
                found.add(word)
    return found


def body_lines(pdf_path):
    """Per page, the body lines top to bottom, each a list of (x_min, x_max, text) in order."""
    xhtml = subprocess.run(["pdftotext", "-bbox", str(pdf_path), "-"], check=True,
                           capture_output=True, text=True).stdout
    pages = []
    for page in PAGE.finditer(xhtml):
        height = float(page.group(2))
        lines = {}
        for match in WORD.finditer(page.group(3)):
            x_min, y_min, x_max, y_max = (float(match.group(i)) for i in range(1, 5))
            if not BODY_SIZES[0] <= y_max - y_min <= BODY_SIZES[1]:
                continue
            if y_min < MARGIN_TOP - 2 or y_max > height - MARGIN_BOTTOM + 4:
                continue  # running head and folio
            key = round(y_max)
            lines.setdefault(key, []).append((x_min, x_max, unescape(match.group(5))))
        pages.append([sorted(lines[y]) for y in sorted(lines)])
    return pages


def count(pdf_path, compound_words):
    right = PAGE_WIDTH - MARGIN_SIDE
    justified = hyphenated = longest = run = page_ends = 0
    pages = body_lines(pdf_path)
    flow = [(p, i) for p, lines in enumerate(pages) for i in range(len(lines))]
    for n, (p, i) in enumerate(flow):
        line = pages[p][i]
        full = line[0][0] < MARGIN_SIDE + 17 and line[-1][1] > right - 0.6
        if not full:
            run = 0
            continue
        justified += 1
        last = line[-1][2]
        soft = last.endswith(HYPHENS) and len(last) > 1
        if soft and n + 1 < len(flow):
            np, ni = flow[n + 1]
            joined = bare(last) + bare(pages[np][ni][0][2])
            soft = joined not in compound_words and bare(last)[:-1] not in compound_words
        if soft:
            hyphenated += 1
            run += 1
            longest = max(longest, run)
            if i + 1 == len(pages[p]):
                page_ends += 1
        else:
            run = 0
    return {"justified": justified, "hyphenated": hyphenated, "run": longest,
            "page_ends": page_ends, "pages": len(pages)}


def main():
    folder = Path(sys.argv[1])
    failures = []
    print(f"{'text':<12}{'lang':<6}{'Tansel':>16}{'peer':>16}{'ratio':>8}"
          f"{'runs T/p':>10}{'page ends T/p':>15}")
    for model in sorted(folder.glob("*.json")):
        name, language = model.stem.rsplit("-", 1)
        words = compounds(model)
        ours = count(folder / f"{model.stem}.tansel.pdf", words)
        peer = count(folder / f"{model.stem}.peer.pdf", words)
        share = 100 * ours["hyphenated"] / max(ours["justified"], 1)
        peer_share = 100 * peer["hyphenated"] / max(peer["justified"], 1)
        ratio = share / peer_share if peer_share else float("inf")
        print(f"{name:<12}{language:<6}"
              f"{share:>6.1f}% {ours['hyphenated']:>4}/{ours['justified']:<4}"
              f"{peer_share:>6.1f}% {peer['hyphenated']:>4}/{peer['justified']:<4}"
              f"{ratio:>7.2f}x{ours['run']:>6}/{peer['run']:<3}"
              f"{ours['page_ends']:>6}/{peer['page_ends']:<3}"
              f" ({ours['pages']}/{peer['pages']} pages)")
        if ratio > MAX_RATIO:
            failures.append(f"{model.stem}: {ratio:.2f}x the peer's share")
        if ours["run"] > MAX_RUN:
            failures.append(f"{model.stem}: a run of {ours['run']} hyphenated lines")
        if ours["page_ends"] * 8 >= ours["pages"]:
            failures.append(f"{model.stem}: {ours['page_ends']} pages end on a hyphen")
    for failure in failures:
        print("over the goal:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
