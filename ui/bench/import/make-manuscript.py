#!/usr/bin/env python3
"""Writes a novel-shaped .docx with python-docx: 3 parts, 30 chapters, scenes split by a centred
ornament, paragraphs of prose with italic words here and there, 100,000 words in all.

Usage: python3 make-manuscript.py OUT.docx [WORDS]
"""

import random
import sys

from docx import Document
from docx.enum.text import WD_ALIGN_PARAGRAPH

VOCABULARY = (
    "the light of the harbour fell across water and stone while she waited for a word from the "
    "keeper who had not spoken since winter came down from the hills with its long grey evenings "
    "and nobody in the village asked why the lamp still burned each night above the rocks"
).split()


def main() -> None:
    out = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    chapters, parts = 30, 3
    per_chapter = total // chapters
    rng = random.Random(7)
    doc = Document()
    doc.core_properties.title = "Le Phare"
    doc.core_properties.author = "Anne Martin"
    written = 0
    for chapter in range(chapters):
        if chapter % (chapters // parts) == 0:
            doc.add_heading(f"Part {chapter // (chapters // parts) + 1}", 1)
        doc.add_heading(f"Chapter {chapter + 1}", 2)
        in_chapter = 0
        scene_left = rng.randint(700, 1400)
        while in_chapter < per_chapter and written < total:
            if scene_left <= 0:
                doc.add_paragraph("* * *").alignment = WD_ALIGN_PARAGRAPH.CENTER
                scene_left = rng.randint(700, 1400)
            length = min(rng.randint(40, 130), per_chapter - in_chapter, total - written)
            words = [rng.choice(VOCABULARY) for _ in range(length)]
            words[0] = words[0].capitalize()
            paragraph = doc.add_paragraph()
            at = 0
            while at < length:
                # Now and then a few words in italics, as a novelist sets a thought or a title.
                if rng.random() < 0.08 and at + 3 < length:
                    paragraph.add_run(" ".join(words[at : at + 3]) + " ").italic = True
                    at += 3
                else:
                    stop = min(length, at + rng.randint(4, 20))
                    paragraph.add_run(" ".join(words[at:stop]) + ("." if stop == length else " "))
                    at = stop
            in_chapter += length
            written += length
            scene_left -= length
    doc.save(out)


if __name__ == "__main__":
    main()
