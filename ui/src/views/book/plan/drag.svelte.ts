// Dragging rows in the plan: a place, a run of loose text or chosen paragraphs follows the
// pointer; closed places spring open when the pointer rests on them; the drop line shows where
// the structure rules let the rows land, and releasing moves them in one commit.
import { tick } from "svelte";
import {
  blocksTarget,
  isEffective,
  moveBlocksResult,
  moveBlocksTo,
  movePlaceTo,
  movePlaceToResult,
  structureOf,
  findNode,
  type BlocksDestination,
  type StructureNode,
} from "../../../book/structure";
import type { BlockId, Wyst } from "../../../wyst";
import type { BlockRow, PlaceRow, Row } from "./rows";

const START_PX = 5;
const SPRING_MS = 850;
const FIRST_DEPTH_PX = 28;
const STEP_PX = 22;

interface Position {
  readonly start: number;
  readonly end: number;
  readonly parent: BlockId | undefined;
  readonly depth: number;
}

/** Every node that is not blank text gets the next position, depth first; the root is at depth −1. */
export function displayPositions(root: StructureNode): Map<BlockId | undefined, Position> {
  const positions = new Map<BlockId | undefined, Position>();
  let next = 0;
  const walk = (node: StructureNode, parent: BlockId | undefined, depth: number) => {
    const start = next;
    if (node.kind !== "root" && !(node.kind === "text" && node.blank)) next += 1;
    for (const child of node.children) walk(child, node.id, depth + 1);
    positions.set(node.id, { start, end: next, parent, depth });
  };
  walk(root, undefined, -1);
  return positions;
}

type Dragged = { readonly place: BlockId } | { readonly blocks: readonly BlockId[] };
type Drop = { readonly depth: number; readonly run: () => Promise<boolean>; readonly place?: BlockId };

export interface DragHost {
  list(): HTMLElement | undefined;
  /** The rows as shown, without ghost rows. */
  rows(): readonly Row[];
  editor: Wyst;
  chosenOf(row: BlockRow): readonly BlockId[];
  /** Opens the row; answers how to give back the open state it had. */
  openRow(row: Row): () => void;
  movedPlace(id: BlockId): void;
  /** A drag ended, dropped or not: the writer's next keys go back to the manuscript. */
  ended(): void;
}

const isPlaceRow = (row: Row): row is PlaceRow => row.kind === "place" || row.kind === "sub";

/** The place a row stands for or lies in; none at the top level. */
function placeOfRow(row: Row): BlockId | undefined {
  if (isPlaceRow(row)) return row.region.block.id;
  if (row.kind === "run") return row.owner?.block.id;
  return row.block.parent?.id;
}

export class PlanDrag {
  active = $state(false);
  lifted = $state.raw<ReadonlySet<string>>(new Set());
  line = $state<{ top: number; left: number } | undefined>(undefined);
  justDragged = $state(false);

  #pointer: number | undefined;
  #origin = { x: 0, y: 0 };
  #row: Row | undefined;
  #item: Dragged | undefined;
  #last: PointerEvent | undefined;
  #drop: Drop | undefined;
  #springs: { key: string; restore: () => void }[] = [];
  #over: string | undefined;
  #timer: ReturnType<typeof setTimeout> | undefined;
  #stop: (() => void) | undefined;

  constructor(private readonly host: DragHost) {}

  press(event: PointerEvent, row: Row): void {
    const target = event.target as Element | null;
    if (event.button !== 0 || !event.isPrimary || target?.closest?.(".chevron, .tag")) return;
    if (this.#pointer !== undefined) this.#end(false);
    this.#pointer = event.pointerId;
    this.#origin = { x: event.clientX, y: event.clientY };
    this.#row = row;
    const move = (moved: PointerEvent) => this.#move(moved);
    const up = (released: PointerEvent) => released.pointerId === this.#pointer && this.#end(true);
    const key = (pressed: KeyboardEvent) => {
      if (pressed.key !== "Escape" || !this.active) return;
      pressed.preventDefault();
      pressed.stopPropagation();
      this.#end(false);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", up);
    window.addEventListener("keydown", key, { capture: true });
    this.#stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", up);
      window.removeEventListener("keydown", key, { capture: true });
    };
  }

  #move(event: PointerEvent): void {
    if (event.pointerId !== this.#pointer || !this.#row) return;
    if (!this.active) {
      if (Math.hypot(event.clientX - this.#origin.x, event.clientY - this.#origin.y) < START_PX) return;
      const row = this.#row;
      this.#item =
        row.kind === "block"
          ? { blocks: this.host.chosenOf(row).includes(row.block.id) ? this.host.chosenOf(row) : [row.block.id] }
          : row.kind === "run"
            ? { blocks: row.all.map((block) => block.id) }
            : { place: row.region.block.id };
      this.active = true;
    }
    event.preventDefault();
    this.#last = event;
    this.#update();
  }

  #elements(): HTMLElement[] {
    return [...(this.host.list()?.querySelectorAll<HTMLElement>(".row[data-row]") ?? [])];
  }

  #liftedKeys(rows: readonly Row[]): Set<string> {
    const item = this.#item!;
    if ("blocks" in item) {
      const shown = rows.filter((row) => row.kind === "block" && item.blocks.includes(row.block.id));
      if (shown.length > 0) return new Set(shown.map((row) => row.key));
    }
    const at = rows.findIndex((row) => row.key === this.#row!.key);
    if (at < 0) return new Set();
    const keys = new Set([rows[at]!.key]);
    for (let next = at + 1; next < rows.length && rows[next]!.depth > rows[at]!.depth; next++)
      keys.add(rows[next]!.key);
    return keys;
  }

  /** The row keys of a row and of the rows under it (deeper, right after it). */
  #family(rows: readonly Row[], key: string): Set<string> {
    const at = rows.findIndex((row) => row.key === key);
    const keys = new Set<string>([key]);
    for (let next = at + 1; at >= 0 && next < rows.length && rows[next]!.depth > rows[at]!.depth; next++)
      keys.add(rows[next]!.key);
    return keys;
  }

  #update(): void {
    const event = this.#last;
    const list = this.host.list();
    if (!event || !list || !this.#item) return;
    const rows = this.host.rows();
    this.lifted = this.#liftedKeys(rows);
    const elements = this.#elements();
    const under = elements.find((element) => {
      const box = element.getBoundingClientRect();
      return event.clientY >= box.top && event.clientY < box.bottom;
    })?.dataset.row;

    // Rows sprung open close again once the pointer has left them.
    if (
      this.#springs.length > 0 &&
      (under === undefined || !this.#springs.some((spring) => this.#family(rows, spring.key).has(under)))
    ) {
      while (this.#springs.length > 0) this.#springs.pop()!.restore();
      clearTimeout(this.#timer);
      this.#timer = undefined;
      this.#over = undefined;
      void tick().then(() => this.#update());
      return;
    }
    if (under !== this.#over) {
      this.#over = under;
      clearTimeout(this.#timer);
      this.#timer = under === undefined ? undefined : setTimeout(() => this.#spring(under), SPRING_MS);
    }

    this.line = undefined;
    this.#drop = undefined;
    const box = list.getBoundingClientRect();
    if (event.clientX < box.left || event.clientX > box.right || event.clientY < box.top || event.clientY > box.bottom)
      return;
    const rowOf = new Map(rows.map((row) => [row.key, row]));
    const belowAt = elements.findIndex((element) => {
      const rect = element.getBoundingClientRect();
      return rect.top + rect.height / 2 > event.clientY;
    });
    const belowElement = belowAt < 0 ? undefined : elements[belowAt];
    const aboveElement = belowAt < 0 ? elements[elements.length - 1] : elements[belowAt - 1];
    const below = belowElement ? rowOf.get(belowElement.dataset.row!) : undefined;
    const above = aboveElement ? rowOf.get(aboveElement.dataset.row!) : undefined;
    const drop =
      "place" in this.#item
        ? this.#placeDrop(this.#item.place, above, below, event.clientX - box.left)
        : this.#blocksDrop(this.#item.blocks, above);
    if (!drop) return;
    this.#drop = drop;
    const lastBox = elements[elements.length - 1]?.getBoundingClientRect();
    const top = belowElement
      ? belowElement.getBoundingClientRect().top - box.top - 1
      : lastBox
        ? lastBox.bottom - box.top - 1
        : 0;
    this.line = { top, left: FIRST_DEPTH_PX + drop.depth * STEP_PX };
  }

  #spring(key: string): void {
    this.#timer = undefined;
    const row = this.host.rows().find((candidate) => candidate.key === key);
    if (!row || row.kind === "block" || row.open || row.chevron === "none" || row.key === this.#row?.key) return;
    this.#springs.push({ key, restore: this.host.openRow(row) });
    void tick().then(() => this.#update());
  }

  #placeDrop(place: BlockId, above: Row | undefined, below: Row | undefined, x: number): Drop | undefined {
    const current = structureOf(this.host.editor);
    const positions = displayPositions(current);
    const own = positions.get(place);
    if (!own) return undefined;
    const startOf = (row: Row | undefined): number => {
      if (!row) return positions.get(undefined)!.end;
      const id = isPlaceRow(row) ? row.region.block.id : row.kind === "run" ? row.first.id : row.block.id;
      return positions.get(id)?.start ?? positions.get(undefined)!.end;
    };
    const slot = startOf(below);
    if (slot > own.start && slot < own.end) return undefined;
    const wanted = Math.round((x - FIRST_DEPTH_PX) / STEP_PX);
    const candidates = new Set<BlockId | undefined>([undefined]);
    for (const row of [above, below]) {
      for (let at = row ? placeOfRow(row) : undefined; at !== undefined; at = positions.get(at)?.parent)
        candidates.add(at);
    }
    const size = own.end - own.start;
    const expected = slot > own.start ? slot - size : slot;
    let best: { parent: BlockId | undefined; index: number; depth: number } | undefined;
    for (const parent of candidates) {
      const node = findNode(current, parent)?.node;
      if (!node) continue;
      const index = node.children.filter(
        (child) => child.kind === "region" && positions.get(child.id)!.start < slot,
      ).length;
      const result = movePlaceToResult(current, place, { parent, index });
      if (!isEffective(result, current) || displayPositions(result.root).get(place)?.start !== expected) continue;
      const depth = (positions.get(parent)?.depth ?? -1) + 1;
      const distance = Math.abs(depth - wanted);
      if (
        !best ||
        distance < Math.abs(best.depth - wanted) ||
        (distance === Math.abs(best.depth - wanted) && depth < best.depth)
      )
        best = { parent, index, depth };
    }
    if (!best) return undefined;
    const target = best;
    return {
      depth: target.depth,
      place,
      run: () => movePlaceTo(this.host.editor, place, { parent: target.parent, index: target.index }),
    };
  }

  #blocksDrop(blocks: readonly BlockId[], above: Row | undefined): Drop | undefined {
    let destination: BlocksDestination | undefined;
    let depth = 0;
    if (!above) destination = { place: undefined };
    else if (isPlaceRow(above)) [destination, depth] = [{ place: above.region.block.id }, above.depth + 1];
    else if (above.kind === "block") [destination, depth] = [{ after: above.block.id }, above.depth];
    else if (above.open) {
      if (above.owner) [destination, depth] = [{ place: above.owner.block.id }, above.depth + 1];
      else if (above.lead) [destination, depth] = [{ place: undefined }, above.depth + 1];
    } else {
      const last = above.all[above.all.length - 1];
      if (last) [destination, depth] = [{ after: last.id }, above.depth];
    }
    if (!destination) return undefined;
    const current = structureOf(this.host.editor);
    const target = destination;
    if (!isEffective(moveBlocksResult(current, blocks, blocksTarget(target)), current)) return undefined;
    return { depth, run: () => moveBlocksTo(this.host.editor, blocks, target) };
  }

  #end(drop: boolean): void {
    this.#stop?.();
    this.#stop = undefined;
    clearTimeout(this.#timer);
    this.#timer = undefined;
    const action = drop && this.active ? this.#drop : undefined;
    if (!action) while (this.#springs.length > 0) this.#springs.pop()!.restore();
    this.#springs = [];
    const wasActive = this.active;
    this.active = false;
    this.line = undefined;
    this.lifted = new Set();
    this.#pointer = undefined;
    this.#row = undefined;
    this.#item = undefined;
    this.#drop = undefined;
    this.#over = undefined;
    if (wasActive) {
      this.justDragged = true;
      setTimeout(() => (this.justDragged = false), 0);
    }
    const moved = action
      ?.run()
      .then((done) => {
        if (done && action.place) this.host.movedPlace(action.place);
      })
      .catch((error: unknown) => console.error("plan drop:", error));
    if (wasActive) void Promise.resolve(moved).then(() => this.host.ended());
  }

  destroy(): void {
    if (this.#pointer !== undefined) this.#end(false);
  }
}
