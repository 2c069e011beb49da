// Keeps the block objects in step with the `blocks` tree, for local and imported changes alike.
import type { LoroEventBatch, LoroTreeNode, TreeDiffItem } from "loro-crdt";
import { ContainerBlock, EditorBlock, typeOfNode } from "./block.svelte";
import { nodeOfDataMap, type BlockId } from "./ids";
import { readTree, type NodeData } from "./nodeData";
import type { Wyst } from "./wyst.svelte";

/** Marks the root list among dirty parents. */
const ROOTS = "";
/** Treats every child as retyped: used when a container is built for the first time. */
const CHECK_ALL: ReadonlySet<string> = { has: () => true } as unknown as ReadonlySet<string>;

export interface MirrorChanges {
  /** Nodes created, or whose `uid` was set: handed to the stable-id repair. */
  touched: BlockId[];
  deleted: boolean;
}

export class BlockMirror {
  readonly #wyst: Wyst;
  /** Objects that lost their place during a rebuild; dropped unless placed again in it. */
  #detached: EditorBlock[] = [];
  #placed = new Set<EditorBlock>();
  /** Objects built during this rebuild: they already hold their current children. */
  #fresh = new Set<EditorBlock>();
  /** Objects dropped during this rebuild: what was placed under them goes with them. */
  #forgotten = new Set<EditorBlock>();

  constructor(wyst: Wyst) {
    this.#wyst = wyst;
  }

  /**
   * Builds every object; a long document's nodes are read once each, in one reading, kept for
   * the uploads' start-up pass that follows the first build.
   */
  loadRoots(): void {
    this.#reading = this.#wyst.blocks.size === 0 ? readTree(this.#wyst.doc).data : undefined;
    try {
      this.#wyst.setRootChildren(this.children(undefined, this.#wyst.tree.roots(), CHECK_ALL));
    } finally {
      this.#reading = undefined;
    }
    this.#sweep();
  }

  /** The nodes' data during the first build. */
  #reading: ReadonlyMap<BlockId, NodeData> | undefined;

  /** The objects for `nodes` as children of `parent`, reusing live objects (see `updateChildren`). */
  children(
    parent: ContainerBlock | undefined,
    nodes: readonly LoroTreeNode[],
    retyped?: ReadonlySet<string>,
  ): EditorBlock[] {
    const wyst = this.#wyst;
    const previous = parent ? parent.children : wyst.children;
    const result = nodes.map((node, index) => {
      // Each read of a node's id is a call into the CRDT: read once.
      const id = node.id;
      let block = wyst.blocks.get(id);
      if (block && retyped?.has(id) && block.type !== typeOfNode(node)) {
        this.#detached.push(block);
        this.#forget(block);
        block = undefined;
      }
      if (!block) block = this.#load(node, id);
      if (block.parent !== parent) block.parent = parent;
      if (block.index !== index) block.index = index;
      this.#placed.add(block);
      return block;
    });
    for (const old of previous) if (!this.#placed.has(old)) this.#detached.push(old);
    return result;
  }

  /** Rebuilds one container's children outside an event batch (a block type asking for it). */
  rebuild(parent: ContainerBlock, nodes: readonly LoroTreeNode[], retyped?: ReadonlySet<string>): EditorBlock[] {
    if (this.#following) return this.children(parent, nodes, retyped);
    const children = this.children(parent, nodes, retyped);
    this.#sweep();
    return children;
  }

  #following = false;

  /** Applies one event batch of the document; answers what the stable-id repair must look at. */
  follow(batch: LoroEventBatch): MirrorChanges {
    const wyst = this.#wyst;
    const dirty = new Set<string>();
    const retyped = new Set<string>();
    const changes: MirrorChanges = { touched: [], deleted: false };
    const treeId = wyst.tree.id;
    // Only the target is read first: reading an event's diff or path is costly, and most
    // events are text edits the mirror has nothing to do with.
    for (const event of batch.events) {
      const target = event.target;
      if (target === treeId) {
        const diff = event.diff;
        if (diff.type === "tree") for (const item of diff.diff) this.#markTree(item, dirty, changes);
        continue;
      }
      const id = nodeOfDataMap(target);
      if (!id || !wyst.tree.has(id)) continue;
      const diff = event.diff;
      if (diff.type !== "map") continue;
      if ("uid" in diff.updated) changes.touched.push(id);
      if (!("type" in diff.updated)) continue;
      const block = wyst.blocks.get(id);
      if (block && block.type !== (diff.updated.type ?? "block")) {
        retyped.add(id);
        dirty.add(block.parent?.id ?? ROOTS);
      }
    }
    if (changes.deleted) wyst.selection.scheduleRepair();
    if (dirty.size === 0) return changes;
    this.#following = true;
    try {
      this.#rebuildDirty(dirty, retyped);
    } finally {
      this.#following = false;
    }
    this.#sweep();
    return changes;
  }

  #rebuildDirty(dirty: Set<string>, retyped: ReadonlySet<string>): void {
    const wyst = this.#wyst;
    if (dirty.has(ROOTS)) {
      wyst.setRootChildren(this.children(undefined, wyst.tree.roots(), retyped));
      dirty.delete(ROOTS);
    }
    const containers = [...dirty]
      .map((id) => wyst.blocks.get(id as BlockId))
      .filter(
        (block): block is ContainerBlock =>
          block instanceof ContainerBlock && !this.#fresh.has(block) && !wyst.tree.isNodeDeleted(block.id),
      )
      .sort((a, b) => a.parents.length - b.parents.length);
    for (const container of containers) {
      if (wyst.blocks.get(container.id) === container) container.updateChildren(retyped);
    }
  }

  #markTree(item: TreeDiffItem, dirty: Set<string>, changes: MirrorChanges): void {
    if (item.action === "create") {
      dirty.add(item.parent ?? ROOTS);
      changes.touched.push(item.target);
    } else if (item.action === "move") {
      dirty.add(item.parent ?? ROOTS);
      dirty.add(item.oldParent ?? ROOTS);
    } else {
      dirty.add(item.oldParent ?? ROOTS);
      dirty.add(ROOTS);
      changes.deleted = true;
      // A block loaded before its first commit is in no parent's list yet.
      const block = this.#wyst.blocks.get(item.target);
      if (block) this.#detached.push(block);
    }
  }

  #load(node: LoroTreeNode, id: BlockId): EditorBlock {
    const wyst = this.#wyst;
    const block = EditorBlock.load(wyst, node, this.#reading?.get(id), id);
    this.#fresh.add(block);
    if (block instanceof ContainerBlock) {
      block.children = this.children(block, node.children() ?? [], CHECK_ALL);
    }
    return block;
  }

  #forget(block: EditorBlock): void {
    const wyst = this.#wyst;
    this.#forgotten.add(block);
    if (wyst.blocks.get(block.id) === block) wyst.blocks.delete(block.id);
    wyst.blocksByType.get(block.type)?.delete(block);
  }

  /**
   * Drops every detached object that was not placed again, with its descendants; an object placed
   * under a dropped container (one that left the mirror in the same batch) is dropped too.
   */
  #sweep(): void {
    const pending = this.#detached;
    while (pending.length > 0) {
      const block = pending.pop()!;
      const parentDropped = block.parent !== undefined && this.#forgotten.has(block.parent);
      if (this.#placed.has(block) && !parentDropped && this.#wyst.blocks.get(block.id) === block) continue;
      this.#forget(block);
      if (block instanceof ContainerBlock) pending.push(...block.children);
    }
    this.#placed.clear();
    this.#fresh.clear();
    this.#forgotten.clear();
  }
}
