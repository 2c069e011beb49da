// Keeps the block objects in step with the `blocks` tree, for local and imported changes alike.
import type { LoroEventBatch, LoroTreeNode, TreeDiffItem } from "loro-crdt";
import { ContainerBlock, EditorBlock, typeOfNode } from "./block.svelte";
import type { BlockId } from "./ids";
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

  constructor(wyst: Wyst) {
    this.#wyst = wyst;
  }

  loadRoots(): void {
    this.#wyst.setRootChildren(this.children(undefined, this.#wyst.tree.roots(), CHECK_ALL));
    this.#sweep();
  }

  /** The objects for `nodes` as children of `parent`, reusing live objects (see `updateChildren`). */
  children(parent: ContainerBlock | undefined, nodes: readonly LoroTreeNode[], retyped?: ReadonlySet<string>): EditorBlock[] {
    const wyst = this.#wyst;
    const previous = parent ? parent.children : wyst.children;
    const result = nodes.map((node, index) => {
      let block = wyst.blocks.get(node.id);
      if (block && retyped?.has(node.id) && block.type !== typeOfNode(node)) {
        this.#detached.push(block);
        this.#forget(block);
        block = undefined;
      }
      if (!block) block = this.#load(node);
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
    for (const event of batch.events) {
      const diff = event.diff;
      if (diff.type === "tree" && event.target === treeId) {
        for (const item of diff.diff) this.#markTree(item, dirty, changes);
      } else if (diff.type === "map" && event.path.length === 2 && event.path[0] === "blocks") {
        const id = String(event.path[1]) as BlockId;
        if ("uid" in diff.updated) changes.touched.push(id);
        if (!("type" in diff.updated)) continue;
        const block = wyst.blocks.get(id);
        if (block && block.type !== (diff.updated.type ?? "block")) {
          retyped.add(id);
          dirty.add(block.parent?.id ?? ROOTS);
        }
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
      .filter((block): block is ContainerBlock => block instanceof ContainerBlock && !this.#fresh.has(block))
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
    }
  }

  #load(node: LoroTreeNode): EditorBlock {
    const wyst = this.#wyst;
    const block = EditorBlock.load(wyst, node);
    this.#fresh.add(block);
    if (block instanceof ContainerBlock) {
      block.children = this.children(block, node.children() ?? [], CHECK_ALL);
    }
    return block;
  }

  #forget(block: EditorBlock): void {
    const wyst = this.#wyst;
    if (wyst.blocks.get(block.id) === block) wyst.blocks.delete(block.id);
    wyst.blocksByType.get(block.type)?.delete(block);
  }

  /** Drops every detached object that was not placed again, with its unplaced descendants. */
  #sweep(): void {
    const pending = this.#detached;
    while (pending.length > 0) {
      const block = pending.pop()!;
      if (this.#placed.has(block) && this.#wyst.blocks.get(block.id) === block) continue;
      this.#forget(block);
      if (block instanceof ContainerBlock) pending.push(...block.children);
    }
    this.#placed.clear();
    this.#fresh.clear();
  }
}
