// The least a Markdown and an HTML reader give the list rules: the registered block types'
// rules in priority order, inline text without marks, and the walk that hands an element its
// sibling elements. Enough to read lists the way the full readers will.
import type { BlockClass, FragmentItem, HtmlRule, MarkdownRule, Wyst } from "../../../src/wyst";
import type { Run } from "../../../src/wyst/text-utils";

/** Markdown inline text: hard breaks become line feeds and escaped punctuation stands alone. */
export function plainInline(text: string): Run[] {
  const value = text.replace(/(?: {2,}|\\)\n/g, "\n").replace(/\\([!-/:-@[-`{-~])/g, "$1");
  return value === "" ? [] : [{ insert: value }];
}

function rulesOf<R extends MarkdownRule | HtmlRule>(wyst: Wyst, pick: (Class: BlockClass) => readonly R[]): { rule: R; Class: BlockClass }[] {
  return [...wyst.registry.values()]
    .flatMap((Class) => pick(Class).map((rule) => ({ rule, Class })))
    .sort((a, b) => (b.rule.priority ?? 0) - (a.rule.priority ?? 0));
}

/** Reads Markdown lines with the engine's block rules; lines no rule takes are passed over. */
export function readMarkdown(wyst: Wyst, text: string, joinLines = false): FragmentItem[] {
  const lines = text.split("\n");
  const rules = rulesOf(wyst, (Class) => Class.markdownRules).filter(({ rule }) => rule.priority !== 0);
  const context = { joinLines, parseInline: plainInline, interrupts: () => false };
  const items: FragmentItem[] = [];
  for (let i = 0; i < lines.length; ) {
    const line = lines[i]!;
    const found = line.trim() === "" ? undefined : rules.find(({ rule }) => (typeof rule.detect === "function" ? rule.detect(line, lines, i, context) : rule.detect.test(line)));
    if (!found) {
      i++;
      continue;
    }
    const count = Math.max(1, found.rule.consume?.(lines, i, context) ?? 1);
    const read = found.Class.fromMarkdown?.(lines.slice(i, i + count), context, found.rule);
    if (read) items.push(...((Array.isArray(read) ? read : [read]) as FragmentItem[]));
    i += count;
  }
  return items;
}

const HIDDEN = (element: Element) => /mso-list:\s*ignore/i.test(element.getAttribute("style") ?? "") || /^(ul|ol|input|script|style)$/.test(element.localName);

/** An element's text without hidden parts or nested lists, white space collapsed. */
function inlineText(element: Element): string {
  let text = "";
  for (const node of element.childNodes) {
    if (node.nodeType === 3) text += node.textContent ?? "";
    else if (node.nodeType === 1 && !HIDDEN(node as Element)) text += inlineText(node as Element);
  }
  return text;
}

/** Reads the body's elements with the engine's HTML rules. */
export function readHtml(wyst: Wyst, html: string): FragmentItem[] {
  const body = new DOMParser().parseFromString(html, "text/html").body;
  const rules = rulesOf(wyst, (Class) => Class.htmlRules);
  const match = (element: Element) => rules.find(({ rule }) => element.matches(rule.selector) && (rule.filter?.(element) ?? true));
  const context = {
    parseInline: (element: Element): Run[] => {
      const text = inlineText(element).replace(/[\s\u00a0]+/g, " ").trim();
      return text === "" ? [] : [{ insert: text }];
    },
    parseBlock: (element: Element) => readElement(element, [])[0],
    parseChildren: (element: Element) => [...element.children].flatMap((child) => readElement(child, [])),
  };
  const readElement = (element: Element, siblings: Element[]): FragmentItem[] => {
    const found = match(element);
    const read = found?.Class.fromHTML?.(element, context, found.rule, siblings) as FragmentItem | FragmentItem[] | undefined;
    return read ? (Array.isArray(read) ? read : [read]) : [];
  };
  const items: FragmentItem[] = [];
  const taken = new Set<Element>();
  for (const element of body.children) {
    if (taken.has(element)) continue;
    const siblings = match(element)?.Class.htmlSiblings?.(element) ?? [];
    siblings.forEach((sibling) => taken.add(sibling));
    items.push(...readElement(element, siblings));
  }
  return items;
}
