"""Prints what python-docx reads of a DOCX file, as JSON: each body paragraph's style id and
text, the number of sections, and the running head and footer of the last section."""

import json
import sys

import docx


def text_of(part):
    return [paragraph.text for paragraph in part.paragraphs]


def main():
    document = docx.Document(sys.argv[1])
    last = document.sections[-1]
    print(json.dumps({
        "paragraphs": [[paragraph.style.style_id, paragraph.text]
                       for paragraph in document.paragraphs],
        "sections": len(document.sections),
        "header": text_of(last.header),
        "footer": [] if last.footer.is_linked_to_previous else text_of(last.footer),
        "title": document.core_properties.title,
        "author": document.core_properties.author,
    }))


if __name__ == "__main__":
    main()
