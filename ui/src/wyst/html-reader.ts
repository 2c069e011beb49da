// The HTML reader: the body of an inert parsed document walked against the `htmlRules` of the
// registered block types. Elements a rule matches are read by their type; containers are walked;
// inline content between them becomes a scratch paragraph. Every scratch element is made in the
// parsed document, never in the live page.
import { ContainerBlock, type BlockClass, type HtmlRule, type ReaderContext } from "./block.svelte";
import { ruleTable, type RuleEntry } from "./blocks/readers";
import type { Fragment, FragmentItem } from "./extension";
import { isHidden, MEDIA_TAGS, parseHtmlInline, REDIRECT_HOSTS, STRUCTURE_TAGS, tagOf } from "./html-inline";
import type { Wyst } from "./wyst.svelte";

export type HtmlRuleEntry = RuleEntry<HtmlRule>;

/** Every HTML rule of every registered block type, highest priority first. */
export const htmlRuleTable = (wyst: Wyst): HtmlRuleEntry[] => ruleTable(wyst, (Class) => Class.htmlRules);

const CONTAINER_TAGS = new Set([
  "div",
  "section",
  "article",
  "main",
  "header",
  "footer",
  "aside",
  "nav",
  "form",
  "figure",
  "figcaption",
  "details",
  "summary",
  "address",
  "hgroup",
  "fieldset",
  "legend",
  "center",
  "menu",
  "dir",
  ...STRUCTURE_TAGS,
]);

type Kind = "skip" | "block" | "container" | "inline";

function matches(element: Element, rule: HtmlRule): boolean {
  try {
    if (!element.matches(rule.selector)) return false;
  } catch {
    return false;
  }
  return rule.filter ? rule.filter(element) : true;
}

const isItem = (value: unknown): value is FragmentItem =>
  typeof value === "object" && value !== null && typeof (value as { type?: unknown }).type === "string";

function answerItems(answer: unknown): FragmentItem[] {
  return (Array.isArray(answer) ? answer : [answer]).filter(isItem);
}

const insidePre = (element: Element) => element.closest("pre") !== null;

function whiteSpaceOnly(item: FragmentItem): boolean {
  return (
    Array.isArray(item.delta) &&
    !item.children?.length &&
    item.delta.every((run) => typeof run.insert === "string" && run.insert.trim() === "")
  );
}

export interface HtmlReaderOptions {
  /** The hosts of the search engine's redirect page. */
  redirectHosts?: readonly string[];
}

class HtmlReader {
  private readonly table: HtmlRuleEntry[];
  private readonly kinds = new Map<Element, Kind>();
  private readonly ruleOf = new Map<Element, HtmlRuleEntry | undefined>();
  /** Scratch paragraphs of an inline paste, read with their edge spaces. */
  private readonly keepsEdges = new WeakSet<Element>();
  private readonly context: ReaderContext;

  constructor(
    wyst: Wyst,
    private readonly document: Document,
    options: HtmlReaderOptions,
  ) {
    this.table = htmlRuleTable(wyst);
    const redirectHosts = options.redirectHosts ?? REDIRECT_HOSTS;
    this.context = {
      parseInline: (element: Element) =>
        parseHtmlInline(element, { keepEdges: this.keepsEdges.has(element), redirectHosts }),
      parseBlock: (element: Element) => this.nodeItems(element)[0],
      parseBlocks: (element: Element) => this.nodeItems(element),
      parseChildren: (element: Element) => [...element.children].flatMap((child) => this.nodeItems(child)),
    };
  }

  private entry(element: Element): HtmlRuleEntry | undefined {
    if (!this.ruleOf.has(element))
      this.ruleOf.set(
        element,
        this.table.find(({ rule }) => matches(element, rule)),
      );
    return this.ruleOf.get(element);
  }

  classify(element: Element): Kind {
    let kind = this.kinds.get(element);
    if (kind) return kind;
    const tag = tagOf(element);
    if (isHidden(element)) kind = "skip";
    else if (this.entry(element)) kind = "block";
    else if (MEDIA_TAGS.has(tag)) kind = "skip";
    else if (CONTAINER_TAGS.has(tag)) kind = "container";
    else
      kind = [...element.children].some(
        (child) => this.classify(child) === "block" || this.classify(child) === "container",
      )
        ? "container"
        : "inline";
    this.kinds.set(element, kind);
    return kind;
  }

  /** The items of one node read where it stands: a block by its rule, a container walked, inline content as a paragraph. */
  private nodeItems(element: Element): FragmentItem[] {
    switch (this.classify(element)) {
      case "skip":
        return [];
      case "block":
        return this.readBlock(element, []);
      case "container":
        return this.walk(element);
      case "inline":
        return this.readScratch([element]);
    }
  }

  /** Reads the nodes copied into a scratch `p`, as a block. */
  private readScratch(nodes: readonly Node[], keepEdges = false): FragmentItem[] {
    const scratch = this.document.createElement("p");
    for (const node of nodes) scratch.append(node.cloneNode(true));
    if (keepEdges) this.keepsEdges.add(scratch);
    const entry = this.entry(scratch);
    return entry ? this.readWith(scratch, entry, []) : [];
  }

  /** An inline paste: its nodes as one paragraph that keeps its edge spaces. */
  readInline(nodes: readonly Node[]): FragmentItem[] {
    return nodes.length > 0 ? this.readScratch(nodes, true) : [];
  }

  private readWith(element: Element, { rule, Class }: HtmlRuleEntry, siblings: readonly Element[]): FragmentItem[] {
    const items = answerItems(Class.fromHTML?.(element, this.context, rule, siblings));
    return insidePre(element) ? items : items.filter((item) => !whiteSpaceOnly(item));
  }

  walk(container: Element): FragmentItem[] {
    const items: FragmentItem[] = [];
    let pending: Node[] = [];
    const taken = new Set<Node>();
    const flush = () => {
      if (pending.some((node) => node.nodeType === Node.ELEMENT_NODE || (node.textContent ?? "").trim() !== ""))
        items.push(...this.readScratch(pending));
      pending = [];
    };
    for (const node of [...container.childNodes]) {
      if (taken.has(node)) continue;
      if (node.nodeType === Node.TEXT_NODE) {
        pending.push(node);
        continue;
      }
      if (node.nodeType !== Node.ELEMENT_NODE) continue;
      const element = node as Element;
      const kind = this.classify(element);
      if (kind === "skip") continue;
      if (kind === "inline") {
        pending.push(element);
        continue;
      }
      flush();
      if (kind === "container") {
        items.push(...this.walk(element));
        continue;
      }
      const siblings = this.entry(element)!.Class.htmlSiblings?.(element) ?? [];
      for (const sibling of siblings) taken.add(sibling);
      items.push(...this.readBlock(element, siblings));
    }
    flush();
    return items;
  }

  /** A block element, cut around the media embedded in it. */
  private readBlock(element: Element, siblings: readonly Element[]): FragmentItem[] {
    const entry = this.entry(element)!;
    const media =
      entry.rule.embed || siblings.length > 0 || !cuttable(element) || holdsBlocks(entry.Class)
        ? []
        : this.embeddedMedia(element);
    if (media.length === 0) return this.readWith(element, entry, siblings);
    const items: FragmentItem[] = [];
    let from: Element | undefined;
    for (const medium of [...media, undefined]) {
      const piece = cutBetween(element, from, medium?.element);
      if (hasContent(piece)) items.push(...this.readWith(piece, entry, []));
      if (medium) items.push(...medium.items);
      from = medium?.element;
    }
    return items;
  }

  private embeddedMedia(element: Element): { element: Element; items: FragmentItem[] }[] {
    const embeds = this.table.filter(({ rule }) => rule.embed);
    if (embeds.length === 0) return [];
    const found: { element: Element; items: FragmentItem[] }[] = [];
    for (const candidate of element.querySelectorAll("*")) {
      if (found.some((earlier) => earlier.element.contains(candidate)) || !this.standsFree(candidate, element))
        continue;
      const entry = embeds.find(({ rule }) => matches(candidate, rule));
      const items = entry ? answerItems(entry.Class.fromHTML?.(candidate, this.context, entry.rule, [])) : [];
      if (items.length > 0) found.push({ element: candidate, items });
    }
    return found;
  }

  /** Whether nothing between the element and the block holds it apart: a list, a table, code or another block. */
  private standsFree(candidate: Element, block: Element): boolean {
    for (let parent = candidate.parentElement; parent && parent !== block; parent = parent.parentElement) {
      if (holdsMediaApart(tagOf(parent)) || this.entry(parent)) return false;
    }
    return true;
  }
}

/** Whether media inside the element may stand apart from it: not inside list or table structure, nor code. */
const holdsMediaApart = (tag: string) => STRUCTURE_TAGS.has(tag) || tag === "pre" || tag === "code";
const cuttable = (element: Element) => !holdsMediaApart(tagOf(element));
/** Whether the type's children are blocks (a toggle, a place): media in its element are its children, not cut out of it. */
const holdsBlocks = (Class: BlockClass) => Class.prototype instanceof ContainerBlock;

/** Whether a piece of a cut element holds any text or element. */
function hasContent(element: Element): boolean {
  return (element.textContent ?? "").trim() !== "" || element.querySelector("*") !== null;
}

/** A copy of the node holding only what lies after `from` and before `to` in document order. */
function cutBetween(element: Element, from: Element | undefined, to: Element | undefined): Element {
  const copy = element.cloneNode(false) as Element;
  for (const child of element.childNodes) {
    const part = cutNode(child, from, to);
    if (part) copy.append(part);
  }
  return copy;
}

function cutNode(node: Node, from: Element | undefined, to: Element | undefined): Node | undefined {
  if (node === from || node === to) return undefined;
  if ((from && node.contains(from)) || (to && node.contains(to))) return cutBetween(node as Element, from, to);
  const afterFrom = !from || (from.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  const beforeTo = !to || (to.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_PRECEDING) !== 0;
  return afterFrom && beforeTo ? node.cloneNode(true) : undefined;
}

const isWhiteText = (node: Node | undefined) =>
  node?.nodeType === Node.TEXT_NODE && (node.textContent ?? "").trim() === "";

function trimWhiteEdges(nodes: Node[]): Node[] {
  let start = 0;
  let end = nodes.length;
  while (start < end && isWhiteText(nodes[start])) start++;
  while (end > start && isWhiteText(nodes[end - 1])) end--;
  return nodes.slice(start, end);
}

/** Reads an inert document's body into a fragment of external content; none when it gives nothing. */
export function readHtml(body: HTMLElement | null, wyst: Wyst, options: HtmlReaderOptions = {}): Fragment | undefined {
  if (!body) return undefined;
  const reader = new HtmlReader(wyst, body.ownerDocument, options);
  const elements = [...body.childNodes].filter((node): node is Element => node.nodeType === Node.ELEMENT_NODE);
  const inline = elements.every((element) => ["skip", "inline"].includes(reader.classify(element)));
  let items: FragmentItem[];
  if (inline) {
    const nodes = trimWhiteEdges(
      [...body.childNodes].filter(
        (node) => node.nodeType === Node.TEXT_NODE || reader.classify(node as Element) === "inline",
      ),
    );
    items = reader.readInline(nodes).map((item) => ({ ...item, partial: "both" as const }));
  } else items = reader.walk(body);
  return items.length > 0 ? { blocks: items, external: true } : undefined;
}
