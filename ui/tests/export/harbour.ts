// The fixture novel of the golden models: a preamble, a prologue, two parts with chapters and
// scenes (untitled, titled, after the chapter's own text), simple places (`lieu`), an interlude,
// an epilogue, marks, dialogue, a quote, lists, a toggle, a divider and blank paragraphs.
import { fixtureBook, marked, type FixtureBook, type Shape } from "./books";

const BLOCKS: readonly Shape[] = [
  "A note to the reader, before the first place.",
  { place: "prologue", title: "prologue", body: ["The lamps were lit one by one along the quay."] },
  {
    place: "part",
    title: "Arrival",
    body: [
      "What the first part holds, told before its first chapter.",
      {
        place: "chapter",
        title: "chapter 1",
        body: [
          {
            kind: "paragraph",
            text: [
              marked("She ", "bu"),
              marked("ran", "b"),
              " to the ",
              marked("harbour", "i"),
              ", then ",
              marked("stopped.", "i"),
            ],
          },
          { place: "scene", body: ["The boats slept under a grey sky.", "   "] },
          { place: "scene", body: [{ kind: "dialogue", text: ["Who goes there? ", marked("Nobody", "i"), "."] }] },
          { place: "scene", title: "  The Storm  ", body: ["Rain came | sideways, #7 on the_list."] },
        ],
      },
      {
        place: "chapter",
        title: "Lanterns",
        body: [
          "The chapter's own text comes first.",
          { place: "scene", body: ["An untitled scene after that text: still the first."] },
          {
            kind: "list",
            body: [
              { kind: "list-item", text: ["a list item"] },
              { kind: "list-item", text: ["another"] },
            ],
          },
          {
            kind: "list",
            props: { listType: "ordered", start: 3 },
            body: [
              {
                kind: "list-item",
                text: [marked("first", "i"), " step"],
                body: [
                  {
                    kind: "list",
                    props: { listType: "todo" },
                    body: [
                      { kind: "list-item", text: ["done"], props: { checked: true } },
                      { kind: "list-item", text: ["to do"] },
                    ],
                  },
                ],
              },
              { kind: "list-item", text: ["second step"] },
            ],
          },
          { kind: "toggle", text: ["- A toggle's own line."], body: ["folded away"] },
          { kind: "divider" },
          { kind: "blockquote", text: ["1. Quoted, ", marked("with a link", "l"), "."] },
          { place: "scene", body: ["The second scene of Lanterns."] },
        ],
      },
    ],
  },
  {
    place: "part",
    title: "",
    body: [
      { place: "lieu", body: ["An untitled simple place."] },
      { place: "lieu", title: "The Lighthouse", body: ["A titled one."] },
      { place: "chapter", title: "Return", body: ["\u00a0"] },
      { place: "interlude", body: ["Between the parts, a breath."] },
    ],
  },
  "A top-level paragraph after the first place belongs to none.",
  { place: "epilogue", title: "Afterwards", body: [{ kind: "dialogue", text: ["- It is over, she said."] }] },
];

export const harbour = (): Promise<FixtureBook> => fixtureBook("The Harbour", BLOCKS);
