// Draws a text block's runs into its element: bare text, spans carrying the classes of the
// engine's marks (in the order the marks were registered), anchors for links that pass the link
// check, and the filler that gives a trailing line break its own line. An empty text is one line
// feed alone: a line of its own with a text node for the caret (a filler after it would add a
// second line).
//
// The nodes already drawn are kept and only the changed characters of a text node are replaced.
// Writing a text node's whole data anew would make the web view forget what it knows about the
// text: its spell checker marks the words as they are typed, and drops those marks (and stops
// checking the word under the caret) when the node's text is replaced by script.
import type { Attachment } from "svelte/attachments";
import type { MarkDefinition } from "../extension";
import { checkAddress, isExternalLink } from "../links";
import type { Run } from "../text-utils";

const EMPTY: readonly Run[] = [{ insert: "\n" }];

/** One node a run is drawn as. */
type DrawnRun =
  | { kind: "text"; text: string }
  | { kind: "span"; text: string; className: string }
  | { kind: "link"; text: string; className: string; href: string; external: boolean };

function markClasses(run: Run, marks: ReadonlyMap<string, MarkDefinition>): string {
  const attributes = run.attributes;
  if (!attributes) return "";
  return [...marks.values()]
    .filter((mark) => attributes[mark.name])
    .map((mark) => mark.className)
    .join(" ");
}

function drawnRun(run: Run, marks: ReadonlyMap<string, MarkDefinition>): DrawnRun {
  const text = typeof run.insert === "string" ? run.insert : "";
  const href = checkAddress(run.attributes?.link, "link");
  if (href !== undefined) {
    const className = ["wyst-link", markClasses(run, marks)].filter(Boolean).join(" ");
    return { kind: "link", text, className, href, external: isExternalLink(href) };
  }
  if (Object.values(run.attributes ?? {}).some(Boolean))
    return { kind: "span", text, className: markClasses(run, marks) };
  return { kind: "text", text };
}

/** Replaces only the characters between the common start and the common end of the two texts. */
export function patchText(node: CharacterData, next: string): void {
  const previous = node.data;
  if (previous === next) return;
  const shorter = Math.min(previous.length, next.length);
  let start = 0;
  while (start < shorter && previous.charCodeAt(start) === next.charCodeAt(start)) start++;
  let end = 0;
  while (
    end < shorter - start &&
    previous.charCodeAt(previous.length - 1 - end) === next.charCodeAt(next.length - 1 - end)
  )
    end++;
  node.replaceData(start, previous.length - start - end, next.slice(start, next.length - end));
}

const isFiller = (node: Node | null): boolean =>
  node?.nodeType === 1 && (node as Element).hasAttribute("data-wyst-filler");

function setAttribute(element: Element, name: string, value: string | undefined): void {
  if (value === undefined) element.removeAttribute(name);
  else if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

/** The element's single text child, made so when it holds anything else. */
function textChild(element: Element, text: string): void {
  const only = element.firstChild;
  if (only && only === element.lastChild && only.nodeType === 3) patchText(only as CharacterData, text);
  else element.replaceChildren(text);
}

/** The node drawn for the run, reusing the one in place when it has the same form. */
function drawInto(element: Element, existing: ChildNode | null, run: DrawnRun): ChildNode {
  const document = element.ownerDocument;
  if (run.kind === "text") {
    if (existing?.nodeType === 3) {
      patchText(existing as CharacterData, run.text);
      return existing;
    }
    return element.insertBefore(document.createTextNode(run.text), existing);
  }
  const tag = run.kind === "link" ? "A" : "SPAN";
  const reused = existing?.nodeType === 1 && (existing as Element).tagName === tag && !isFiller(existing);
  const node = reused ? (existing as Element) : element.insertBefore(document.createElement(tag), existing);
  setAttribute(node, "class", run.className || undefined);
  if (run.kind === "link") {
    setAttribute(node, "href", run.href);
    setAttribute(node, "target", run.external ? "_blank" : undefined);
    setAttribute(node, "rel", run.external ? "noopener noreferrer" : undefined);
  }
  textChild(node, run.text);
  return node;
}

/** Brings the element's children to the runs, changing as few nodes and characters as it can. */
export function drawRuns(element: Element, delta: readonly Run[], marks: ReadonlyMap<string, MarkDefinition>): void {
  const runs = delta.length === 0 ? EMPTY : delta;
  let existing: ChildNode | null = element.firstChild;
  for (const run of runs) {
    const node = drawInto(element, existing, drawnRun(run, marks));
    existing = node.nextSibling;
  }
  const last = delta[delta.length - 1]?.insert;
  if (typeof last === "string" && last.endsWith("\n")) {
    if (isFiller(existing)) existing = existing!.nextSibling;
    else {
      const filler = element.ownerDocument.createElement("br");
      filler.setAttribute("data-wyst-filler", "");
      element.insertBefore(filler, existing);
    }
  }
  while (existing) {
    const next: ChildNode | null = existing.nextSibling;
    existing.remove();
    existing = next;
  }
}

/** The attachment that keeps an element's children drawn from the runs as they change. */
export function runsView(
  delta: () => readonly Run[],
  marks: () => ReadonlyMap<string, MarkDefinition>,
): Attachment<Element> {
  return (element) => drawRuns(element, delta(), marks());
}
