import { afterEach, expect, it, vi } from "vitest";
import { analyzeManuscript, analyzeManuscriptCooperatively } from "../../../src/import/analysis/analyze";
import { readPlainText } from "../../../src/import/plainText";
import { novel, shape } from "./novel";

/** The novel as a plain text, behind a table of contents (which the analysis leaves aside) and a copyright line. */
const text = [
  "© 2024 Ana Ruiz",
  "Contents",
  ...Array.from({ length: 30 }, (_, at) => `Chapter ${at + 1} ${at * 9 + 3}`),
  ...novel("en", shape).map((block) => block.text),
].join("\n\n");

afterEach(() => {
  vi.restoreAllMocks();
});

it("gives the event loop turns while it analyses, and finds what the analysis at once finds", async () => {
  const read = readPlainText(text);
  const atOnce = analyzeManuscript(read);
  // Every step seems to take 10 ms: a slice of 16 ms ends every second step.
  let clock = 0;
  vi.spyOn(performance, "now").mockImplementation(() => (clock += 10));
  const order: string[] = [];
  setTimeout(() => order.push("a timer"), 0);
  const sliced = await analyzeManuscriptCooperatively(read);
  order.push("the analysis");
  expect(order).toEqual(["a timer", "the analysis"]);
  expect(sliced).toEqual(atOnce);
  expect(sliced.removed.map((aside) => aside.kind).sort()).toEqual(["copyright", "toc"]);
});
