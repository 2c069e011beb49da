// The region block: a structural section with a type, a title (its own text), typed fields
// and a body of child blocks, which may hold deeper regions.
import { LoroMap, LoroText, type Delta, type LoroTreeNode } from "loro-crdt";
import {
  ContainerBlock,
  EditorBlock,
  type BlockClass,
  type ContentRule,
  type HtmlRule,
  resolveAmong,
  runsToHtml,
  runsToMarkdown,
  type BlockId,
  type BlockSelection,
  type DOMPoint,
  type Props,
  TextBehavior,
  type Wyst,
} from "../../wyst";
import {
  buildRegionConfig,
  TITLE_FIELD,
  type FieldDefinition,
  type RegionConfig,
  type RegionTypeDefinition,
} from "./config";
import { checkFieldValue } from "./fields";
import { REGION_HTML_RULE, regionToHtml } from "./html";
import { canonicalJson, writeItems, type MarkdownItem } from "./markdown";
import { regionReaders } from "./readers";
import { foldRuns, plainOf, replaceText, runsOf, toDelta, withoutUnsafeLinks, type Run } from "./runs";

export const REGION = "region";
export const CLIPBOARD_FORMAT = "application/x-wyst+json";

export interface RegionMessages {
  readonly untitled: string;
  readonly endOf: string;
  readonly backTo: string;
  readonly outside: string;
}

export const DEFAULT_REGION_MESSAGES: RegionMessages = {
  untitled: "Untitled",
  endOf: "End of {name}",
  backTo: "back to {name}",
  outside: "outside regions",
};

/** Anything that changes the document bumps this, so that derived region values follow. */
export interface RevisionSource {
  readonly revision: number;
}

const revisions = new WeakMap<Wyst, RevisionSource>();

export function setRevisionSource(wyst: Wyst, source: RevisionSource): void {
  revisions.set(wyst, source);
}

function touch(wyst: Wyst): void {
  void revisions.get(wyst)?.revision;
}

/** The title's text: edited as every text block's, drawn in the title element rather than the whole region. */
class TitleText extends TextBehavior {
  override get element(): HTMLElement | undefined {
    return (this.block as RegionBlock).titleElement;
  }
}

/** A pasted item as the clipboard gives it. */
export interface FragmentItem {
  readonly type: string;
  readonly props?: Props;
  readonly delta?: readonly Run[];
  readonly children?: readonly FragmentItem[];
}

export interface SetOptions {
  readonly commit?: boolean;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export class RegionBlock extends ContainerBlock {
  static config: RegionConfig = buildRegionConfig();
  static messages: RegionMessages = DEFAULT_REGION_MESSAGES;
  static override placeholder: string = DEFAULT_REGION_MESSAGES.untitled;
  static override content: ContentRule = "text block*";
  static override htmlRules: readonly HtmlRule[] = [REGION_HTML_RULE];
  static readers = regionReaders(RegionBlock.config);
  static override markdownRules = RegionBlock.readers.markdownRules;
  static override fromMarkdown: BlockClass["fromMarkdown"] = RegionBlock.readers.fromMarkdown;
  static override fromHTML: BlockClass["fromHTML"] = RegionBlock.readers.fromHTML;
  static override toMarkdown: BlockClass["toMarkdown"] = RegionBlock.readers.toMarkdown;
  static override toHtml: BlockClass["toHtml"] = RegionBlock.readers.toHtml;

  override transformsEnabled = false;
  override isolatesSelection = true;
  override adoptsPastedTypes = true;
  /** The title's element, set by the view. */
  titleElement: HTMLElement | undefined = $state(undefined);
  /** The body's element, set by the view. */
  bodyElement: HTMLElement | undefined;
  /** Whether the view draws the body's blocks: a long book draws its far places after opening. */
  drawn = $state(true);
  readonly titleBehavior: TitleText;

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.titleBehavior = new TitleText(this);
    this.behaviors.set("text", this.titleBehavior);
    this.serializers.set("json", (block) => (block as RegionBlock).toJson());
    this.serializers.set("markdown", (block) =>
      writeItems((block as RegionBlock).config, [(block as RegionBlock).markdownItem()]),
    );
    this.serializers.set("html", (block) => (block as RegionBlock).toHtml());
    this.serializers.set(CLIPBOARD_FORMAT, (block) => (block as RegionBlock).toFragmentItem());
  }

  get config(): RegionConfig {
    return (this.constructor as typeof RegionBlock).config;
  }

  get messages(): RegionMessages {
    return (this.constructor as typeof RegionBlock).messages;
  }

  // --- stored values -------------------------------------------------------

  get regionType(): string {
    touch(this.wyst);
    const type = this.node.data.get("regionType");
    return typeof type === "string" ? type : "";
  }

  get def(): RegionTypeDefinition | undefined {
    return this.config.types.get(this.regionType);
  }

  get titleText(): LoroText {
    const text = this.node.data.get("text");
    return text instanceof LoroText ? text : this.node.data.setContainer("text", new LoroText());
  }

  get title(): string {
    touch(this.wyst);
    const text = this.node.data.get("text");
    return text instanceof LoroText ? text.toString() : "";
  }

  get titleRuns(): Run[] {
    const text = this.node.data.get("text");
    return text instanceof LoroText ? runsOf(text) : [];
  }

  /** The map that field writes go to; a book written before fields merged keeps its own map. */
  get fieldsMap(): LoroMap {
    return this.#storedFields() ?? this.node.data.ensureMergeableMap("fields");
  }

  #storedFields(): LoroMap | undefined {
    const fields = this.node.data.get("fields");
    return fields instanceof LoroMap ? fields : undefined;
  }

  /** The stored map as JSON. */
  get rawFields(): Record<string, unknown> {
    touch(this.wyst);
    return (this.#storedFields()?.toJSON() as Record<string, unknown> | undefined) ?? {};
  }

  /** Undeclared keys as stored; declared ones only when they pass their check. */
  get fields(): Record<string, unknown> {
    const raw = this.rawFields;
    const declared = this.def?.fields ?? new Map<string, FieldDefinition>();
    const out: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(raw)) {
      if (key !== TITLE_FIELD.name && !declared.has(key)) out[key] = value;
    }
    out.title = this.title;
    for (const [name, field] of declared) {
      const value = raw[name];
      if (field.kind === "richtext") out[name] = typeof value === "string" ? value : undefined;
      else {
        const check = checkFieldValue(field, value);
        out[name] = check.ok ? check.value : undefined;
      }
    }
    return out;
  }

  richtext(name: string): LoroText | undefined {
    if (this.def?.fields.get(name)?.kind !== "richtext") return undefined;
    const value = this.#storedFields()?.get(name);
    return value instanceof LoroText ? value : undefined;
  }

  exportFields(): Record<string, unknown> {
    const stored = this.#storedFields();
    const out: Record<string, unknown> = {};
    if (!stored) return out;
    for (const key of stored.keys()) {
      if (key === TITLE_FIELD.name) continue;
      const value = stored.get(key);
      if (value instanceof LoroText) out[key] = runsOf(value);
      else if (isRecord(value) && typeof (value as { toJSON?: unknown }).toJSON === "function") {
        out[key] = (value as { toJSON(): unknown }).toJSON();
      } else out[key] = value;
    }
    return out;
  }

  exportProps(): Props {
    return { regionType: this.regionType, fields: this.exportFields() };
  }

  override clipboardProps(): Props {
    return this.exportProps();
  }

  // --- sizes and offsets ---------------------------------------------------

  override get positions(): number {
    return this.title.length + 1 + super.positions;
  }

  /** A size estimate used in large documents. */
  get weight(): number {
    let weight = 0;
    for (const child of this.children) {
      weight +=
        1 + (child instanceof RegionBlock ? child.weight : child instanceof ContainerBlock ? child.children.length : 0);
    }
    return weight;
  }

  override resolveOffset(offset: number): { block: EditorBlock; offset: number } | undefined {
    const own = this.title.length + 1;
    if (offset < own) return { block: this, offset };
    const rest = offset - own;
    if (rest < super.positions) return resolveAmong(this.children, rest);
    return { block: this, offset: this.title.length };
  }

  // --- writing -------------------------------------------------------------

  setField(name: string, value: unknown, options: SetOptions = {}): boolean {
    return this.#write(options, () => this.#setField(name, value));
  }

  /** Runs the write in a transaction of its own, unless the caller commits; answers whether it was taken. */
  #write(options: SetOptions, write: () => boolean): boolean {
    if (options.commit === false) return write();
    let taken = false;
    void this.wyst.transact(() => void (taken = write()));
    return taken;
  }

  #setField(name: string, value: unknown): boolean {
    if (name === TITLE_FIELD.name) {
      if (value !== undefined && value !== null && typeof value !== "string") {
        console.warn(`Region title refused a non-string value: ${JSON.stringify(value)}`);
        return false;
      }
      replaceText(this.titleText, foldRuns([{ insert: String(value ?? "") }]));
    } else if (!this.writeField(name, value)) {
      const field = this.def?.fields.get(name)!;
      console.warn(`Region field "${name}" (${field.kind}) refused an invalid value: ${JSON.stringify(value)}`);
      return false;
    }
    return true;
  }

  /** Writes one field through its declaration; false when the check refuses the value. */
  writeField(name: string, value: unknown): boolean {
    const field = this.def?.fields.get(name);
    const map = this.fieldsMap;
    if (!field) {
      if (value === undefined) map.delete(name);
      else map.set(name, value as never);
      return true;
    }
    const check = checkFieldValue(field, value);
    if (!check.ok) return false;
    if (check.value === undefined) map.delete(name);
    else if (field.kind === "richtext") {
      const current = map.get(name);
      const text = current instanceof LoroText ? current : map.setContainer(name, new LoroText());
      replaceText(text, withoutUnsafeLinks(check.value as Run[]));
    } else map.set(name, check.value as never);
    return true;
  }

  setRegionType(type: string, options: SetOptions = {}): boolean {
    if (!this.config.types.has(type)) {
      console.warn(`Region type "${type}" is not declared.`);
      return false;
    }
    return this.#write(options, () => {
      this.node.data.set("regionType", type);
      return true;
    });
  }

  static override create(wyst: Wyst, type: string, props: Props = {}, parentId?: BlockId, index?: number): EditorBlock {
    const Class = (wyst.registry.get(type) ?? RegionBlock) as typeof RegionBlock;
    const config = Class.config;
    const node = wyst.tree.createNode(parentId, index);
    const given =
      typeof props.regionType === "string" && props.regionType !== "" ? props.regionType : config.defaultType;
    node.data.set("type", type);
    node.data.set("regionType", given);
    node.data.ensureMergeableMap("fields");
    const title = node.data.setContainer("text", new LoroText());
    const block = EditorBlock.load(wyst, node) as RegionBlock;
    const fields = isRecord(props.fields) ? props.fields : {};
    for (const [name, value] of Object.entries(fields)) {
      if (name === TITLE_FIELD.name) continue;
      if (!block.writeField(name, value)) {
        console.warn(`Region field "${name}" dropped: invalid value ${JSON.stringify(value)} for its declared type.`);
      }
    }
    const runs = Array.isArray(props.delta) ? foldRuns(props.delta as Run[]) : [];
    if (runs.length > 0) replaceText(title, runs);
    else {
      const first = [props.text, props.title, fields.title].find((v) => typeof v === "string" && v !== "");
      if (typeof first === "string") replaceText(title, foldRuns([{ insert: first }]));
    }
    return block;
  }

  // --- input ---------------------------------------------------------------

  /** Enter in the title: the caret goes to the body, into an empty first block when there is one. */
  async enterBody(): Promise<EditorBlock> {
    const wyst = this.wyst;
    const type = wyst.defaultBlockType ?? "paragraph";
    const first = this.children[0];
    const reusable =
      first !== undefined &&
      first.type === type &&
      first.textBehavior?.text === "" &&
      !(first instanceof ContainerBlock && first.children.length > 0);
    let target = first;
    if (!reusable) await wyst.transact(() => void (target = wyst.insertPending(type, {}, this.id, 0)));
    const block = wyst.blocks.get(target!.id) ?? target!;
    wyst.selection.setCursor(block, 0);
    return block;
  }

  /**
   * Input with the selection in the title is the title's own (Enter goes to the body; the
   * title's edges neither merge nor join); a selection across the body's blocks is the
   * container's.
   */
  override beforeinput(event: InputEvent): unknown {
    const selection = this.titleBehavior.selection;
    if (!selection) return super.beforeinput(event);
    const collapsed = selection.from === selection.to;
    if (event.inputType === "insertParagraph" || event.inputType === "insertLineBreak") {
      event.preventDefault();
      void this.enterBody();
      return true;
    }
    const atStart = event.inputType === "deleteContentBackward" && collapsed && selection.from === 0;
    const atEnd = event.inputType === "deleteContentForward" && collapsed && selection.to === this.title.length;
    if (atStart || atEnd) {
      event.preventDefault();
      return true;
    }
    return this.titleBehavior.handleBeforeInput(event, selection);
  }

  override getDOMPoint(offset: number): DOMPoint | undefined {
    return this.titleBehavior.getDOMPoint(offset);
  }

  /** Pasting several blocks into the title joins their text, one space apart. */
  override acceptPaste(items: unknown, { offset }: { offset?: number } = {}): unknown {
    if (!Array.isArray(items)) return undefined;
    const fragment = items as FragmentItem[];
    if (fragment.length === 1 && !(fragment[0]?.children?.length ?? 0)) return undefined;
    const pieces: Run[][] = [];
    const gather = (list: readonly FragmentItem[]) => {
      for (const item of list) {
        const runs = foldRuns(Array.isArray(item.delta) ? item.delta : []);
        if (/\S/u.test(plainOf(runs))) pieces.push(runs);
        gather(item.children ?? []);
      }
    };
    gather(fragment);
    const joined: Run[] = pieces.flatMap((runs, i) => (i === 0 ? runs : [{ insert: " " }, ...runs]));
    const at = Math.max(0, Math.min(offset ?? this.title.length, this.title.length));
    const retain: Delta<string>[] = at > 0 ? [{ retain: at }] : [];
    void this.wyst.transact(() => this.titleText.applyDelta([...retain, ...joined.map(toDelta)]), {
      caret: { block: this, offset: at + plainOf(joined).length },
    });
    return true;
  }

  // --- forms ---------------------------------------------------------------

  toJson(): Record<string, unknown> {
    return {
      id: this.id,
      type: this.type,
      props: this.exportProps(),
      content: this.titleRuns.map((run) =>
        run.attributes ? { text: run.insert, marks: run.attributes } : { text: run.insert },
      ),
      children: this.children.map((child) => child.serialize("json")).filter((value) => value !== undefined),
    };
  }

  /** Rich-text fields are written as inline Markdown, and left out when that is empty. */
  markerFields(): Record<string, unknown> {
    const out = this.exportFields();
    for (const [name, field] of this.def?.fields ?? []) {
      if (field.kind !== "richtext" || !(name in out)) continue;
      const text = Array.isArray(out[name]) ? runsToMarkdown(out[name] as Run[]) : "";
      if (text === "") delete out[name];
      else out[name] = text;
    }
    return out;
  }

  /** A copy always takes the whole region: its title and every child. */
  toFragmentItem(): FragmentItem {
    return {
      type: this.type,
      props: this.clipboardProps(),
      delta: this.titleRuns,
      children: this.children
        .map((child) => child.serialize(CLIPBOARD_FORMAT))
        .filter((item): item is FragmentItem => typeof item === "object" && item !== null),
    };
  }

  toHtml(): string {
    return regionToHtml(this.config, {
      type: this.regionType,
      fieldsJson: this.fieldsJson,
      title: runsToHtml(this.titleRuns),
      children: this.children.map((child) => String(child.serialize("html") ?? "")),
    });
  }

  markdownItem(): MarkdownItem {
    return {
      kind: "region",
      type: this.regionType,
      fields: this.markerFields(),
      title: runsToMarkdown(foldRuns(this.titleRuns)),
      children: this.children.map((child): MarkdownItem =>
        child instanceof RegionBlock
          ? child.markdownItem()
          : { kind: "block", markdown: String(child.serialize("markdown") ?? "") },
      ),
    };
  }

  /** The fields as they appear in the Markdown and HTML forms. */
  get fieldsJson(): string {
    return canonicalJson(this.markerFields());
  }
}
