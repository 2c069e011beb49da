// What every incoming fragment goes through before it is inserted or imported: marks the
// extensions did not declare are dropped, unsafe addresses are emptied, and blocks of types no
// extension registers become blocks of the fallback type, their children following as siblings.
import type { Props } from "./block.svelte";
import { Files } from "./assets/files.svelte";
import type { Fragment, FragmentItem } from "./extension";
import { checkAddress, type AddressKind } from "./links";
import type { Run } from "./text-utils";
import type { Wyst } from "./wyst.svelte";

const ADDRESS_PROPS: Readonly<Record<string, AddressKind>> = { ref: "media", src: "media", href: "link", url: "link" };

function safeRun(wyst: Wyst, run: Run): Run {
  const kept = Object.entries(run.attributes ?? {}).filter(
    ([name, value]) =>
      wyst.textStyles.has(name) &&
      !(name === "link" && typeof value === "string" && checkAddress(value, "link") === undefined),
  );
  return kept.length > 0 ? { insert: run.insert, attributes: Object.fromEntries(kept) } : { insert: run.insert };
}

function safeProps(props: Props): Props {
  const safe = { ...props };
  for (const [key, kind] of Object.entries(ADDRESS_PROPS)) {
    const value = safe[key];
    const unsafe = kind === "media" ? typeof value === "string" && value !== "" : value !== undefined;
    if (unsafe && checkAddress(value, kind) === undefined) safe[key] = "";
  }
  return safe;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const isTextRun = (run: unknown): run is Run =>
  isRecord(run) && typeof run.insert === "string" && (run.attributes === undefined || isRecord(run.attributes));

/**
 * The item's shape checked (it may come from another program's clipboard), its marks and
 * addresses made safe, throughout its children; none for what is not an item.
 */
function safeItem(wyst: Wyst, item: unknown): FragmentItem | undefined {
  if (!isRecord(item) || typeof item.type !== "string") return undefined;
  const safe: FragmentItem = { type: item.type };
  const partial = item.partial;
  safe.partial = partial === "start" || partial === "end" || partial === "both" ? partial : false;
  if (Array.isArray(item.delta)) safe.delta = item.delta.filter(isTextRun).map((run) => safeRun(wyst, run));
  if (isRecord(item.props)) safe.props = safeProps(item.props);
  if (Array.isArray(item.children)) safe.children = safeItems(wyst, item.children);
  return safe;
}

function safeItems(wyst: Wyst, items: readonly unknown[]): FragmentItem[] {
  return items.map((item) => safeItem(wyst, item)).filter((item) => item !== undefined);
}

/** The type an unregistered block becomes: the default block type, else `paragraph`, when registered. */
export function fallbackType(wyst: Wyst): string | undefined {
  const preferred = wyst.defaultBlockType;
  if (preferred && wyst.registry.has(preferred)) return preferred;
  return wyst.registry.has("paragraph") ? "paragraph" : undefined;
}

/**
 * Items of unregistered types become items of the fallback type with their own text and no
 * props; their children follow them as siblings. Without a fallback nothing changes.
 */
export function normalizeUnregistered(wyst: Wyst, items: readonly FragmentItem[]): FragmentItem[] {
  const fallback = fallbackType(wyst);
  if (!fallback) return [...items];
  const degraded = new Set<string>();
  const walk = (list: readonly FragmentItem[]): FragmentItem[] =>
    list.flatMap((item) => {
      const children = item.children ?? [];
      if (wyst.registry.has(item.type)) return [item.children ? { ...item, children: walk(children) } : item];
      degraded.add(item.type);
      const hasChildren = children.length > 0;
      const partial = hasChildren
        ? item.partial === "start" || item.partial === "both"
          ? "start"
          : false
        : item.partial;
      const own: FragmentItem = { type: fallback, delta: item.delta ?? [], partial };
      return [own, ...walk(children)];
    });
  const normalized = walk(items);
  if (degraded.size > 0)
    wyst.warn(`paste: unregistered block type(s) [${[...degraded].join(", ")}] degraded to "${fallback}"`);
  return normalized;
}

/** The fragment's items ready for insertion. */
export function sanitizeItems(wyst: Wyst, items: readonly unknown[]): FragmentItem[] {
  return normalizeUnregistered(wyst, safeItems(wyst, items));
}

/** A fragment's items ready for insertion, their media made available in this document. */
export function fragmentItems(wyst: Wyst, fragment: Fragment): FragmentItem[] {
  const items = sanitizeItems(wyst, Array.isArray(fragment.blocks) ? fragment.blocks : []);
  return items.length > 0 ? Files.get(wyst).adoptAssets(items, fragment.assets) : items;
}
