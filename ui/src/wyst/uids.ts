// Stable block ids: every node carries `uid` = "u:" + the id of the node that first received it;
// duplicates (two computers' copies merged) are repaired so that each uid names one node.
import type { LoroDoc, LoroTreeNode, VersionVector } from "loro-crdt";
import type { EditorBlock } from "./block.svelte";
import { compareTreeIds, type BlockId } from "./ids";
import { readTree } from "./nodeData";
import type { Wyst } from "./wyst.svelte";

export const UID_ORIGIN = "wyst:silent:uids";
const MAX_REPAIR_STEPS = 1_000_000;

const uidValue = (uid: unknown): string | undefined => (typeof uid === "string" && uid !== "" ? uid : undefined);

function uidOf(node: LoroTreeNode): string | undefined {
  return uidValue(node.data.get("uid"));
}

/** uid to the node ids that carry it; stale entries are dropped when read. */
export class UidIndex {
  readonly #ids = new Map<string, Set<BlockId>>();

  add(uid: string, id: BlockId): void {
    let ids = this.#ids.get(uid);
    if (!ids) this.#ids.set(uid, (ids = new Set()));
    ids.add(id);
  }

  /** The live nodes that still carry the uid, in tree-id order. */
  carriers(uid: string, wyst: Wyst): BlockId[] {
    const ids = this.#ids.get(uid);
    if (!ids) return [];
    for (const id of ids) {
      const node = liveNode(wyst, id);
      if (!node || uidOf(node) !== uid) ids.delete(id);
    }
    if (ids.size === 0) this.#ids.delete(uid);
    return [...ids].sort(compareTreeIds);
  }
}

/** The index each full repair built, with the version it holds; see `repairTreeUids`. */
const repaired = new WeakMap<LoroDoc, { version: VersionVector; index: UidIndex }>();

/**
 * Gives every live node of the document's `blocks` tree a uid no other live node carries (the
 * smaller tree id keeps a shared one); answers whether anything changed, for the caller to
 * commit, and the index of every node's uid. The nodes are read once, in the reading the
 * editor's first build shares (`readTree`). Asked again of a document that has not changed
 * since, it answers the index already built without reading the nodes again (the opening heals
 * the document, then the editor built on it repairs it too).
 */
export function repairTreeUids(doc: LoroDoc): { changed: boolean; index: UidIndex } {
  const known = repaired.get(doc);
  if (known && known.version.compare(doc.oplogVersion()) === 0) return { changed: false, index: known.index };
  const nodes = new Map<BlockId, LoroTreeNode>();
  const uids = new Map<BlockId, string | undefined>();
  const carriers = new Map<string, Set<BlockId>>();
  const carry = (uid: string, id: BlockId) => {
    let ids = carriers.get(uid);
    if (!ids) carriers.set(uid, (ids = new Set()));
    ids.add(id);
  };
  const give = (id: BlockId, uid: string) => {
    nodes.get(id)!.data.set("uid", uid);
    uids.set(id, uid);
    carry(uid, id);
  };
  const reading = readTree(doc);
  reading.nodes.forEach((node, i) => {
    const id = reading.ids[i]!;
    nodes.set(id, node);
    const uid = uidValue(reading.data.get(id)?.uid);
    uids.set(id, uid);
    if (uid) carry(uid, id);
  });
  let changed = false;
  const stack = [...nodes.keys()];
  for (let steps = 0; stack.length > 0 && steps < MAX_REPAIR_STEPS; steps += 1) {
    const id = stack.pop()!;
    let uid = uids.get(id);
    if (!uid) {
      uid = `u:${id}`;
      give(id, uid);
      changed = true;
    }
    const carrying = carriers.get(uid)!;
    if (carrying.size < 2) continue;
    const sharing = [...carrying].filter((each) => uids.get(each) === uid);
    if (sharing.length < 2) continue;
    sharing.sort(compareTreeIds);
    carriers.set(uid, new Set(sharing.slice(0, 1)));
    for (const other of sharing.slice(1)) {
      give(other, `u:${other}`);
      stack.push(other);
      changed = true;
    }
  }
  const index = new UidIndex();
  for (const [id, uid] of uids) index.add(uid!, id);
  // Uncommitted changes leave the version as it was: only an unchanged document is remembered.
  if (!changed) repaired.set(doc, { version: doc.oplogVersion(), index });
  return { changed, index };
}

function liveNode(wyst: Wyst, id: BlockId): LoroTreeNode | undefined {
  if (!wyst.tree.has(id) || wyst.tree.isNodeDeleted(id)) return undefined;
  return wyst.tree.getNodeByID(id);
}

export class StableIds {
  index = new UidIndex();
  readonly #wyst: Wyst;

  constructor(wyst: Wyst) {
    this.#wyst = wyst;
  }

  /** Indexes every live node, repairs them all and makes new nodes carry their uid at once. */
  start(): void {
    const wyst = this.#wyst;
    const { changed, index } = repairTreeUids(wyst.doc);
    this.index = index;
    if (changed) wyst.doc.commit({ origin: UID_ORIGIN });
    const tree = wyst.tree;
    const createNode = tree.createNode.bind(tree);
    tree.createNode = (parent?: BlockId, index?: number) => {
      const node = createNode(parent, index);
      this.write(node, `u:${node.id}`);
      return node;
    };
  }

  /** Gives each node a uid no other live node carries; commits silently when anything changed. */
  repair(ids: readonly BlockId[]): boolean {
    const wyst = this.#wyst;
    const stack = [...ids];
    let changed = false;
    for (let steps = 0; stack.length > 0 && steps < MAX_REPAIR_STEPS; steps++) {
      const id = stack.pop()!;
      const node = liveNode(wyst, id);
      if (!node) continue;
      let uid = uidOf(node);
      if (!uid) {
        uid = `u:${id}`;
        this.write(node, uid);
        changed = true;
      } else {
        this.index.add(uid, id);
      }
      const [, ...others] = this.index.carriers(uid, wyst);
      for (const other of others) {
        const otherNode = liveNode(wyst, other)!;
        this.write(otherNode, `u:${other}`);
        changed = true;
        stack.push(other);
      }
    }
    if (changed) wyst.doc.commit({ origin: UID_ORIGIN });
    return changed;
  }

  write(node: LoroTreeNode, uid: string): void {
    node.data.set("uid", uid);
    this.index.add(uid, node.id);
  }

  /** The mirrored block of the first live node carrying the uid. */
  blockByUid(uid: string): EditorBlock | undefined {
    for (const id of this.index.carriers(uid, this.#wyst)) {
      const block = this.#wyst.blocks.get(id);
      if (block) return block;
    }
    return undefined;
  }
}

function textOf(block: EditorBlock): string {
  return block.textBehavior?.text ?? "";
}

/** Whether a and b are different blocks, a's text is empty and b's is not. */
function uidFollowsText(a: EditorBlock, b: EditorBlock): boolean {
  return a !== b && textOf(a) === "" && textOf(b) !== "";
}

/** After a split: a and b exchange uids when the text went from a to b. */
export function swapUids(wyst: Wyst, a: EditorBlock, b: EditorBlock): void {
  if (!wyst.stableIds || !uidFollowsText(a, b)) return;
  const uidA = a.uid;
  const uidB = b.uid;
  if (uidB) wyst.writeUid(a.node, uidB);
  if (uidA) wyst.writeUid(b.node, uidA);
}

/** When a takes in b: b's uid when a is empty and b is not, else none. */
export function uidToKeep(wyst: Wyst, a: EditorBlock, b: EditorBlock): string | undefined {
  return wyst.stableIds && uidFollowsText(a, b) ? b.uid : undefined;
}

/** Writes a given uid to a block. */
export function writeUid(wyst: Wyst, block: EditorBlock, uid: string | undefined): void {
  if (uid) wyst.writeUid(block.node, uid);
}
