// The regions index: every region of an engine in document order, numbered and labelled.
import { LoroText, type ContainerID, type LoroEvent } from "loro-crdt";
import { untrack } from "svelte";
import type { EditorBlock, System, Wyst } from "../../wyst";
import type { RegionConfig, RegionTypeDefinition } from "./config";
import { RegionBlock, setRevisionSource } from "./block.svelte";

/** How the CRDT names a root container: "cid:root-" + its name + ":" + its kind. */
const ROOT_CONTAINER = "cid:root-";

export interface RegionEntry {
  readonly block: RegionBlock;
  readonly marker: RegionBlock;
  readonly def: RegionTypeDefinition | undefined;
  readonly type: string;
  readonly level: number;
  readonly position: number;
  readonly index: number | undefined;
  readonly path: readonly number[];
  readonly pathString: string;
  readonly parent: RegionEntry | undefined;
  readonly children: RegionEntry[];
  readonly title: string;
  readonly label: string;
  readonly prefix: string;
  readonly fields: Record<string, unknown>;
  readonly blocks: readonly EditorBlock[];
  readonly ownBlocks: readonly EditorBlock[];
  readonly wordCount: number;
  readonly ownWordCount: number;
  setField(name: string, value: unknown, options?: { commit?: boolean }): boolean;
}

export interface Preamble {
  readonly blocks: readonly EditorBlock[];
  readonly end: number;
  readonly wordCount: number;
}

export function fillRegionLabel(
  template: string,
  values: { index: string; path: string; title: string; type: string; level: string },
): string {
  return template
    .replace(/\{(index|path|title|type|level)\}/g, (_, word: keyof typeof values) => values[word])
    .replace(/\s+/g, " ")
    .trim();
}

interface Built {
  readonly list: RegionEntry[];
  readonly tree: RegionEntry[];
  readonly byId: Map<string, RegionEntry>;
  /** The containers of the regions' titles: edits to other texts leave the index as it is. */
  readonly titles: Set<ContainerID>;
}

function build(roots: readonly EditorBlock[], config: RegionConfig): Built {
  const list: RegionEntry[] = [];
  const tree: RegionEntry[] = [];
  const documentCounters = new Map<string, number>();

  const walk = (blocks: readonly EditorBlock[], parent: RegionEntry | undefined) => {
    const parentCounters = new Map<string, number>();
    for (const block of blocks) {
      if (!(block instanceof RegionBlock)) continue;
      const type = block.regionType;
      const def = config.types.get(type);
      const numbering = def?.numbering ?? "none";
      let index: number | undefined;
      if (numbering !== "none") {
        const counters = numbering === "document" ? documentCounters : parentCounters;
        index = (counters.get(type) ?? 0) + 1;
        counters.set(type, index);
      }
      const path = [...(parent?.path ?? []), ...(index === undefined ? [] : [index])];
      const pathString = path.join(".");
      const level = def?.level ?? config.maxLevel;
      const title = block.title;
      const template = def?.label ?? "{title}";
      const values = { index: index === undefined ? "" : String(index), path: pathString, type, level: String(level) };
      const ownBlocks = block.children.filter((child) => !(child instanceof RegionBlock));
      const entry: RegionEntry = {
        block,
        marker: block,
        def,
        type,
        level,
        position: list.length,
        index,
        path,
        pathString,
        parent,
        children: [],
        title,
        label: fillRegionLabel(template, { ...values, title }),
        prefix: fillRegionLabel(template, { ...values, title: "" }),
        get fields() {
          return block.fields;
        },
        blocks: block.children,
        ownBlocks,
        get wordCount() {
          return block.wordCount;
        },
        get ownWordCount() {
          return ownBlocks.reduce((sum, child) => sum + child.wordCount, 0);
        },
        setField: (name, value, options) => block.setField(name, value, options),
      };
      list.push(entry);
      (parent?.children ?? tree).push(entry);
      walk(block.children, entry);
    }
  };
  walk(roots, undefined);
  const titles = new Set<ContainerID>();
  for (const entry of list) {
    const text = entry.block.node.data.get("text");
    if (text instanceof LoroText) titles.add(text.id);
  }
  return { list, tree, byId: new Map(list.map((entry) => [entry.block.id, entry])), titles };
}

export class RegionsIndex implements System {
  revision = $state(0);
  #focused = $state(false);
  readonly #wyst: Wyst;
  readonly config: RegionConfig;
  readonly #built = $derived.by(() => {
    void this.revision;
    return build(this.#wyst.children, this.config);
  });
  #stopFocus: (() => void) | undefined;

  constructor(wyst: Wyst, config: RegionConfig) {
    this.#wyst = wyst;
    this.config = config;
    setRevisionSource(wyst, this);
    wyst.track(
      wyst.doc.subscribe((batch) => {
        if (batch.events.some((event) => this.#affects(event))) this.revision += 1;
      }),
    );
  }

  /**
   * Typing in a paragraph changes no entry; the structure, fields and titles do. The book's other
   * root containers (its meta, its files) hold nothing the places read: the caret stored with
   * every save must not have every place read again.
   */
  #affects(event: LoroEvent): boolean {
    if (event.target.startsWith(ROOT_CONTAINER) && event.target !== this.#wyst.tree.id) return false;
    return event.diff.type !== "text" || untrack(() => this.#built.titles.has(event.target));
  }

  get list(): readonly RegionEntry[] {
    return this.#built.list;
  }

  get tree(): readonly RegionEntry[] {
    return this.#built.tree;
  }

  get count(): number {
    return this.list.length;
  }

  get byId(): ReadonlyMap<string, RegionEntry> {
    return this.#built.byId;
  }

  get preamble(): Preamble {
    const roots = this.#wyst.children;
    const first = roots.findIndex((block) => block instanceof RegionBlock);
    const blocks = first < 0 ? roots : roots.slice(0, first);
    return { blocks, end: blocks.length, wordCount: blocks.reduce((sum, block) => sum + block.wordCount, 0) };
  }

  /** The entry of the block or of its nearest region ancestor (default: the anchor block). */
  at(block: EditorBlock | undefined = this.#wyst.selection.anchorBlock): RegionEntry | undefined {
    for (let at: EditorBlock | undefined = block; at; at = at.parent) {
      if (at instanceof RegionBlock) return this.of(at);
    }
    return undefined;
  }

  of(block: EditorBlock | string): RegionEntry | undefined {
    return this.#built.byId.get(typeof block === "string" ? block : block.id);
  }

  next(entry: RegionEntry): RegionEntry | undefined {
    return this.list[entry.position + 1];
  }

  prev(entry: RegionEntry): RegionEntry | undefined {
    return entry.position > 0 ? this.list[entry.position - 1] : undefined;
  }

  parentOf(entry: RegionEntry): RegionEntry | undefined {
    return entry.parent;
  }

  get caret(): RegionEntry | undefined {
    return this.#focused ? this.at() : undefined;
  }

  start(): void {
    const root = this.#wyst.selection.root;
    if (!root || this.#stopFocus) return;
    const document = root.ownerDocument;
    let pending: boolean | undefined;
    const apply = (inside: boolean) => {
      if (pending === undefined)
        queueMicrotask(() => {
          this.#focused = pending!;
          pending = undefined;
        });
      pending = inside;
    };
    const onIn = (event: FocusEvent) => apply(event.target instanceof Node && root.contains(event.target));
    const onOut = (event: FocusEvent) =>
      apply(event.relatedTarget instanceof Node && root.contains(event.relatedTarget));
    document.addEventListener("focusin", onIn);
    document.addEventListener("focusout", onOut);
    this.#focused = document.activeElement !== null && root.contains(document.activeElement);
    this.#stopFocus = () => {
      document.removeEventListener("focusin", onIn);
      document.removeEventListener("focusout", onOut);
    };
  }

  stop(): void {
    this.#stopFocus?.();
    this.#stopFocus = undefined;
  }
}

export function regionsOf(wyst: Wyst): RegionsIndex | undefined {
  const system = wyst.systems.get("regions");
  return system instanceof RegionsIndex ? system : undefined;
}
