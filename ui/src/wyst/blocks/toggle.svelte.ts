// The toggle: a foldable section whose own text is its title and whose children are its body.
// A reader of a read-only document may fold and unfold it without writing to the document.
import { LoroText, type LoroTreeNode } from "loro-crdt";
import {
  EditorBlock,
  resolveAmong,
  type BlockClass,
  type BlockSerializer,
  type BlockSelection,
  type ContentRule,
  type HtmlRule,
  type ItemWriterOptions,
  type MarkdownRule,
  type Props,
  type ReaderContext,
} from "../block.svelte";
import type { Caret } from "../bookmarks";
import type { ClipboardAnswer, ClipboardRange } from "../clipboard-items";
import { CLIPBOARD_FORMAT, extension, type FragmentItem, type SplitRecord } from "../extension";
import { plainText, wholeItem } from "../forms";
import { runsToHtml } from "../html";
import type { BlockId } from "../ids";
import { runsToMarkdown } from "../markdown";
import { TextBehavior, type TextProps } from "../text.svelte";
import type { Run } from "../text-utils";
import type { Wyst } from "../wyst.svelte";
import { fenceEnd } from "./code.svelte";
import { deepestEnd, insertFragmentItem } from "./list/paste";
import { childrenOf } from "./list/structure";
import { hasText, htmlChildren, inlineHtml, inlineMarkdown, markdownBlocks } from "./readers";
import { TitledContainer } from "./titled";
import ToggleView from "./Toggle.svelte";

export const TOGGLE = "toggle";

const OPENING = /^<details( open)?>[ \t]*(.*)$/;
const CLOSING = /^<\/details>[ \t]*$/;
const SUMMARY_END = /(?:^|[^\\])(?:\\\\)*<\/summary>[ \t]*$/;

/** Where a `details` block starting at a line lies: its summary text, its body lines and its last line. */
interface ToggleExtent {
  open: boolean;
  summary: string;
  bodyFrom: number;
  bodyTo: number;
  end: number;
}

/** The `details` block that starts at the line, when it is a whole one. */
export function toggleExtent(lines: readonly string[], index: number): ToggleExtent | undefined {
  const opening = OPENING.exec(lines[index] ?? "");
  if (!opening) return undefined;
  const rest = opening[2]!;
  const summaryLines: string[] = [];
  let at = rest === "" ? index + 1 : index;
  const first = rest === "" ? lines[at] : rest;
  if (first === undefined || !first.trimStart().startsWith("<summary>")) return undefined;
  for (let line: string | undefined = first; ; line = lines[++at]) {
    if (line === undefined || (summaryLines.length > 0 && line.trim() === "")) return undefined;
    summaryLines.push(line);
    if (SUMMARY_END.test(line)) break;
  }
  const summary = summaryLines
    .join("\n")
    .trimStart()
    .slice("<summary>".length)
    .replace(/<\/summary>[ \t]*$/, "");
  const bodyFrom = at + 1;
  for (let line = bodyFrom; line < lines.length;) {
    if (CLOSING.test(lines[line]!))
      return { open: opening[1] !== undefined, summary, bodyFrom, bodyTo: line, end: line };
    const nested = toggleExtent(lines, line);
    line = nested ? nested.end + 1 : line + (fenceEnd(lines, line) ?? 1);
  }
  return undefined;
}

function toggleFromMarkdown(lines: readonly string[], context: ReaderContext): FragmentItem | undefined {
  const extent = toggleExtent(lines, 0);
  if (!extent) return undefined;
  const body = lines.slice(extent.bodyFrom, extent.bodyTo);
  const children = markdownBlocks(context, body, {}) ?? paragraphsOf(context, body);
  return { type: TOGGLE, props: { collapsed: !extent.open }, delta: inlineMarkdown(context, extent.summary), children };
}

/** Body lines as paragraphs between blank lines, for a reader that gives no block parser. */
function paragraphsOf(context: ReaderContext, body: readonly string[]): FragmentItem[] {
  return body
    .join("\n")
    .split(/\n[ \t]*\n/)
    .map((chunk) => chunk.trim())
    .filter((chunk) => chunk !== "")
    .map((chunk) => ({ type: "paragraph", delta: inlineMarkdown(context, chunk) }));
}

function toggleFromHtml(element: Element, context?: ReaderContext): FragmentItem {
  const summary = [...element.children].find((child) => child.localName === "summary");
  const others = [...element.children].filter((child) => child !== summary);
  return {
    type: TOGGLE,
    props: { collapsed: !element.hasAttribute("open") },
    delta: summary ? inlineHtml(context, summary) : [],
    children: htmlChildren(context, element.ownerDocument, others),
  };
}

function toggleMarkdown(item: FragmentItem, options: ItemWriterOptions): string {
  const opening = item.props?.collapsed === true ? "<details>" : "<details open>";
  const children = (item.children ?? []).map((child) => options.recurse?.(child) ?? "").filter((text) => text !== "");
  const body = children.length > 0 ? `${children.join("\n\n")}\n\n` : "";
  return `${opening}\n<summary>${runsToMarkdown(item.delta)}</summary>\n\n${body}</details>`;
}

function toggleHtml(item: FragmentItem, options: ItemWriterOptions): string {
  const open = item.props?.collapsed === true ? "" : " open";
  return `<details${open}><summary>${runsToHtml(item.delta)}</summary>${options.recurseAll?.(item.children ?? []) ?? ""}</details>`;
}

const storedCollapsed = (node: LoroTreeNode) => node.data.get("collapsed") === true;

/** The title: edited as every text, drawn in the toggle's header element. */
class ToggleTitle extends TextBehavior {
  override get element(): HTMLElement | undefined {
    return (this.block as Toggle).titleElement;
  }
}

export class Toggle extends TitledContainer {
  static override content: ContentRule = "text block*";
  static override placeholder = "Toggle\u2026";
  static override markdownRules: readonly MarkdownRule[] = [
    {
      priority: 20,
      detect: (_line, lines, index) => toggleExtent(lines, index) !== undefined,
      consume: (lines, index) => toggleExtent(lines, index)!.end - index + 1,
      interruptsParagraph: true,
    },
  ];
  static override fromMarkdown: BlockClass["fromMarkdown"] = toggleFromMarkdown;
  static override htmlRules: readonly HtmlRule[] = [{ selector: "details" }];
  static override fromHTML: BlockClass["fromHTML"] = toggleFromHtml;
  static override toMarkdown = toggleMarkdown;
  static override toHtml = toggleHtml;

  override transformsEnabled = false;
  override adoptsPastedTypes = true;

  readonly behavior: ToggleTitle;
  titleElement = $state<HTMLElement | undefined>(undefined);
  #stored = $state(false);
  /** A fold made while read-only; it lasts until the node data changes. */
  #local = $state<boolean | undefined>(undefined);

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.behavior = new ToggleTitle(this);
    this.behaviors.set("text", this.behavior);
    this.#read();
    wyst.track(node.data.subscribe(() => this.#read()));
    // The engine reads `hidesChildren` as a field; here it follows the fold, local or stored.
    Object.defineProperty(this, "hidesChildren", { get: () => this.collapsed });
  }

  #read(): void {
    this.#stored = storedCollapsed(this.node);
    this.#local = undefined;
  }

  static override create(
    wyst: Wyst,
    type: string,
    props: TextProps = {},
    parentId?: BlockId,
    index?: number,
  ): EditorBlock {
    const node = wyst.tree.createNode(parentId, index);
    node.data.set("type", type);
    const container = node.data.setContainer("text", new LoroText());
    if (props.text) container.insert(0, props.text);
    if (props.delta && props.delta.length > 0) container.applyDelta(props.delta);
    if (props.collapsed === true) node.data.set("collapsed", true);
    return EditorBlock.load(wyst, node);
  }

  get collapsed(): boolean {
    return this.wyst.readonly && this.#local !== undefined ? this.#local : this.#stored;
  }

  override get visibleChildren(): readonly EditorBlock[] {
    return this.collapsed ? [] : this.children;
  }

  override get positions(): number {
    return this.behavior.positions + (this.collapsed ? 0 : super.positions);
  }

  override resolveOffset(offset: number): { block: EditorBlock; offset: number } | undefined {
    const own = this.behavior.positions;
    if (this.collapsed || offset < own) return { block: this, offset: Math.min(offset, this.text.length) };
    const rest = offset - own;
    if (rest < super.positions) return resolveAmong(this.children, rest);
    return { block: this, offset: this.text.length };
  }

  override ownProps(): Props {
    return { collapsed: this.collapsed };
  }

  setCollapsed(value: boolean): Promise<void> | undefined {
    if (this.wyst.readonly) {
      this.#local = value;
      return undefined;
    }
    this.#local = undefined;
    this.#stored = value;
    return this.writeData(() => this.node.data.set("collapsed", value));
  }

  toggleCollapsed(): Promise<void> | undefined {
    return this.setCollapsed(!this.collapsed);
  }

  /** A collapsed toggle takes no blocks into its hidden body: they go right after it. */
  override adoptChildren(blocks: readonly { id: BlockId }[], index?: number): void {
    if (!this.collapsed) return super.adoptChildren(blocks, index);
    let at = (this.node.index() ?? 0) + 1;
    const parent = this.node.parent()?.id;
    for (const { id } of blocks) this.wyst.tree.move(id, parent, at++);
  }

  // ---- editing

  /** Enter and Backspace at the start are the toggle's; the rest of the title's input is the text's. */
  override beforeinput(event: InputEvent): unknown {
    const selection = this.behavior.selection;
    if (!selection || !this.titleElement?.contains(this.wyst.selection.anchorNode ?? null))
      return super.beforeinput(event);
    if (event.inputType === "insertParagraph") return this.#splitTitle(selection);
    if (event.inputType === "deleteContentBackward" && selection.from === 0 && selection.to === 0)
      return this.#unwrap();
    return this.behavior.handleBeforeInput(event, selection);
  }

  /** The title's text after the caret opens the body (or follows a collapsed toggle) as a paragraph. */
  #splitTitle(selection: BlockSelection): true {
    void this.wyst.transact(() => {
      const at = this.behavior.deleteSelected(selection);
      const tail = this.behavior.runsBetween(at, this.text.length);
      this.behavior.delete({ from: at, to: this.text.length });
      const [parent, index] = this.collapsed ? [this.parent?.id, this.index + 1] : [this.id, 0];
      return {
        block: this.wyst.insertPending("paragraph", { delta: tail as TextProps["delta"] }, parent, index),
        offset: 0,
      };
    });
    return true;
  }

  /** Backspace at the title's start: the toggle becomes a paragraph followed by its former body. */
  #unwrap(): true {
    void this.wyst.transact(
      () => {
        let previous = this.node;
        for (const child of childrenOf(this.node)) {
          child.moveAfter(previous);
          previous = child;
        }
        this.node.data.delete("collapsed");
        this.retype("paragraph");
      },
      { caret: { block: this, offset: 0 } },
    );
    return true;
  }

  /** Enter on an empty last paragraph of the body leaves the toggle with that paragraph. */
  onSplit(_split: SplitRecord, options: { from?: EditorBlock } = {}): unknown {
    const child = options.from;
    if (
      !child ||
      child !== this.children[this.children.length - 1] ||
      child.type !== "paragraph" ||
      child.textBehavior?.text !== ""
    )
      return undefined;
    child.node.moveAfter(this.node);
    return { block: child, offset: 0 };
  }

  override acceptPaste(items: unknown, options: { offset?: number }): unknown {
    if (!Array.isArray(items)) return undefined;
    return pasteIntoTitle(this, items as FragmentItem[], options.offset ?? this.selection?.from ?? this.text.length);
  }

  // ---- forms

  /** A copy that touches the toggle takes it whole. */
  override serializeForClipboard(_range: ClipboardRange): ClipboardAnswer {
    return wholeItem(this);
  }

  override formSerializer(format: string): BlockSerializer | undefined {
    if (format === "json") return () => this.toJson();
    if (format === CLIPBOARD_FORMAT) return () => wholeItem(this);
    return super.formSerializer(format);
  }

  toJson(): Record<string, unknown> {
    return {
      id: this.id,
      type: TOGGLE,
      props: this.ownProps(),
      content: this.titleJson(),
      children: this.children.map((child) => child.serialize("json")).filter((value) => value !== undefined),
    };
  }
}

const hasChildren = (item: FragmentItem | undefined) => (item?.children?.length ?? 0) > 0;
const deltaOf = (runs: readonly Run[] | undefined) =>
  (runs ?? []).filter((run) => typeof run.insert === "string") as NonNullable<TextProps["delta"]>;

/**
 * A paste into the title: the first item's runs join the title at the caret, the others become
 * the first blocks of the body, the title's tail closes the paste; a collapsed toggle opens.
 */
function pasteIntoTitle(toggle: Toggle, pasted: readonly FragmentItem[], offset: number): boolean {
  if (pasted.length === 0 || (pasted.length === 1 && !hasChildren(pasted[0]))) return false;
  const wyst = toggle.wyst;
  const type = wyst.defaultBlockType ?? "paragraph";
  if (!wyst.registry.has(type)) return false;
  let caret: Caret | undefined;
  void wyst
    .transact(() => {
      const title = toggle.behavior;
      const at = Math.max(0, Math.min(offset, title.length));
      const tail = title.runsBetween(at, title.length);
      title.delete({ from: at, to: title.length });
      const [first, ...others] = pasted;
      const blocks = first!.delta && !hasChildren(first) ? others : [...pasted];
      if (blocks !== pasted) {
        title.applyDelta([...(at > 0 ? [{ retain: at }] : []), ...deltaOf(first!.delta)]);
        caret = { block: toggle, offset: at + plainText(first!.delta).length };
      }
      const last = blocks[blocks.length - 1];
      const joinsTail =
        hasText(tail) &&
        last !== undefined &&
        !hasChildren(last) &&
        (last.partial === "end" || last.partial === "both" || last.type === type);
      const placed = (joinsTail ? blocks.slice(0, -1) : blocks).flatMap(
        (item, i) => insertFragmentItem(wyst, item, toggle.id, i) ?? [],
      );
      let index = placed.length;
      if (joinsTail) {
        const block = wyst.insertPending(type, { delta: deltaOf(last!.delta) }, toggle.id, index++);
        const junction = block.textBehavior!.container.length;
        block.textBehavior!.container.applyDelta([...(junction > 0 ? [{ retain: junction }] : []), ...deltaOf(tail)]);
        caret = { block, offset: junction };
      } else if (hasText(tail)) {
        caret = { block: wyst.insertPending(type, { delta: deltaOf(tail) }, toggle.id, index++), offset: 0 };
      } else if (placed.length > 0) {
        caret = deepestEnd(wyst, placed[placed.length - 1]!);
      }
      if (toggle.collapsed) toggle.node.data.set("collapsed", false);
    })
    .then(() => {
      const live = caret && wyst.blocks.get(caret.block.id);
      if (caret && live) wyst.selection.setCursor(live, Math.min(caret.offset, live.textBehavior?.text.length ?? 0));
    });
  return true;
}

export const toggleExtension = extension(TOGGLE, {
  block: Toggle,
  component: ToggleView,
  slashCommands: [
    {
      title: "Toggle",
      icon: "\u25b8",
      aliases: ["toggle", "collapse", "details"],
      group: "blocks",
      order: 30,
      run: (wyst: Wyst) => wyst.exec(TOGGLE),
    },
  ],
  actions: { [TOGGLE]: (wyst) => wyst.exec("block:transform", { type: TOGGLE }) },
});
