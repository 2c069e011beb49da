// The HTML escape every writer of the engine and its blocks uses, and the inline HTML writer of
// runs with marks.
import { checkAddress } from "./links";
import type { Run } from "./text-utils";

const ESCAPES: Readonly<Record<string, string>> = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
};

export function escapeHtml(text: string | null | undefined): string {
  return (text ?? "").replace(/[&<>"']/g, (c) => ESCAPES[c]!);
}

/** The elements of the boolean marks, innermost first. */
const MARK_ELEMENTS = [
  ["code", "code"],
  ["bold", "strong"],
  ["italic", "em"],
  ["underline", "u"],
  ["strikethrough", "s"],
] as const;

const truthy = (value: unknown) => value !== undefined && value !== null && value !== false;

/** A run's text escaped, its line feeds as `br`: another program draws a bare line feed as a space. */
const textHtml = (text: string) => escapeHtml(text).replace(/\n/g, "<br>");

function runHtml(run: Run & { insert: string }): string {
  const attributes = run.attributes ?? {};
  let html = textHtml(run.insert);
  for (const [mark, tag] of MARK_ELEMENTS) if (truthy(attributes[mark])) html = `<${tag}>${html}</${tag}>`;
  const href = checkAddress(attributes.link, "link");
  return href === undefined ? html : `<a href="${escapeHtml(href)}">${html}</a>`;
}

/** The runs as inline HTML; embedded objects give nothing and unsafe links leave their text alone. */
export function runsToHtml(runs: readonly Run[] | undefined): string {
  return (runs ?? [])
    .filter((run): run is Run & { insert: string } => typeof run.insert === "string")
    .map(runHtml)
    .join("");
}
