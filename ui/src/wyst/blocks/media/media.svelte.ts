// What the image, video and file blocks share: the media reference and its state, mirrored from
// the node; the forms they are written in; and the ways a file becomes a block (a pasted file,
// the file chooser, an insertion by reference). The bytes are the asset store's.
import type { LoroTreeNode } from "loro-crdt";
import { EditorBlock, type BlockSerializer, type DOMPoint, type Props } from "../../block.svelte";
import { Files } from "../../assets/files.svelte";
import {
  FileRejectedError,
  isMediaStatus,
  isPendingRef,
  readReason,
  reasonOf,
  statusReason,
  type MediaStatus,
  type Reason,
} from "../../assets/references";
import { CLIPBOARD_FORMAT, extension, type Extension, type FragmentItem, type PasteFileHandler } from "../../extension";
import { defaultForms } from "../../forms";
import { checkAddress } from "../../links";
import type { BlockId } from "../../ids";
import type { Wyst } from "../../wyst.svelte";

export const MEDIA_TYPES = ["image", "video", "file"] as const;
export type MediaType = (typeof MEDIA_TYPES)[number];

const text = (value: unknown) => (typeof value === "string" ? value : "");
const statusOf = (value: unknown): MediaStatus => (isMediaStatus(value) ? value : "ready");

export class MediaBlock extends EditorBlock {
  /** A media node always carries its reference, alternative text, status and name. */
  static override create(wyst: Wyst, type: string, props: Props = {}, parentId?: BlockId, index?: number): EditorBlock {
    return EditorBlock.create(wyst, type, { ...props, ...mediaNodeProps(props as MediaProps) }, parentId, index);
  }

  ref = $state("");
  alt = $state("");
  status = $state<MediaStatus>("ready");
  storedReason = $state<Reason | undefined>(undefined);
  name = $state("");
  /** A local preview of the file while it is being stored or uploaded (never saved). */
  previewUrl = $state<string | undefined>(undefined);

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.#read();
    wyst.track(node.data.subscribe(() => this.#read()));
  }

  #read(): void {
    const data = this.node.data;
    this.ref = text(data.get("ref"));
    this.alt = text(data.get("alt"));
    this.status = statusOf(data.get("status"));
    this.storedReason = readReason(data.get("reason"));
    this.name = text(data.get("name"));
    this.files.warm(this.ref);
    if (this.status !== "pending") this.dropPreview();
  }

  get files(): Files {
    return Files.get(this.wyst);
  }

  dropPreview(): void {
    if (this.previewUrl?.startsWith("blob:")) URL.revokeObjectURL(this.previewUrl);
    this.previewUrl = undefined;
  }

  override get positions(): number {
    return 1;
  }

  override getDOMPoint(): DOMPoint | undefined {
    return undefined;
  }

  get isMissing(): boolean {
    if (this.status === "missing") return true;
    if (this.status !== "ready" && this.status !== "pending") return false;
    return this.files.state(this.ref) === "missing" && !this.files.isUploading(this.ref);
  }

  get displayStatus(): MediaStatus {
    return this.isMissing ? "missing" : this.status;
  }

  get reason(): Reason | undefined {
    if (this.status === "pending") return this.isMissing ? reasonOf("interrupted") : undefined;
    if (this.status === "ready") return this.isMissing ? reasonOf("unavailable") : undefined;
    return this.storedReason ?? statusReason(this.status);
  }

  get progress(): number | undefined {
    return this.files.progress(this.ref);
  }

  retry(): Promise<boolean> {
    return this.files.retry(this.ref);
  }

  cancel(): boolean {
    return this.files.cancel(this.ref);
  }

  /** Keeps the bytes loaded while the view shows the block; answers the release. */
  holdSource(): () => void {
    return this.files.hold(this.ref);
  }

  get displaySrc(): string {
    const source = this.status === "pending" && this.previewUrl ? this.previewUrl : this.files.resolve(this.ref);
    return checkAddress(source, "media") ?? "";
  }

  /** What JSON and Markdown see: a never-finished upload is written as missing. */
  exportProps(): Props {
    const props: Props = { ref: this.ref, alt: this.alt, name: this.name };
    if (this.status === "pending" && (this.ref === "" || isPendingRef(this.ref)))
      return { ...props, ref: "", status: "missing" };
    if (this.status === "ready" || this.status === "pending") return props;
    return { ...props, status: this.status, ...(this.storedReason ? { reason: this.storedReason } : {}) };
  }

  clipboardState(): Props {
    return this.status === "rejected" ? { status: "rejected", reason: this.reason } : {};
  }

  /** The props of this type's fragment item. */
  clipboardItemProps(): Props {
    return { ref: this.ref, alt: this.alt, ...this.clipboardState() };
  }

  override ownProps(): Props {
    return this.exportProps();
  }

  override formSerializer(format: string): BlockSerializer | undefined {
    if (format === CLIPBOARD_FORMAT)
      return () => ({ type: this.type, partial: false, props: this.clipboardItemProps() }) satisfies FragmentItem;
    return defaultForms[format];
  }

  setAlt(alt: string): Promise<void> {
    return this.writeData(() => this.node.data.set("alt", alt));
  }
}

export interface MediaProps {
  ref?: string;
  alt?: string;
  status?: MediaStatus;
  name?: string;
  reason?: unknown;
}

/** A new media node's data, without committing. */
export function mediaNodeProps({ ref, alt, status, name, reason }: MediaProps): Props {
  const known = readReason(reason);
  return {
    ref: text(ref),
    alt: text(alt),
    status: statusOf(status),
    name: text(name),
    ...(known ? { reason: known } : {}),
  };
}

/** Where a new media block goes: right after the anchor block, else at the document start. */
function placeAfterAnchor(wyst: Wyst): { parentId: BlockId | undefined; index: number } {
  const anchor = wyst.selection.anchorBlock;
  return anchor ? { parentId: anchor.parent?.id, index: anchor.index + 1 } : { parentId: undefined, index: 0 };
}

/** `…:insert`: a ready block with the given reference after the anchor block. */
export async function insertMedia(wyst: Wyst, type: MediaType, data: unknown): Promise<EditorBlock | undefined> {
  const given = (typeof data === "object" && data !== null ? data : {}) as MediaProps;
  if (typeof given.ref !== "string" || given.ref === "") return undefined;
  const { parentId, index } = placeAfterAnchor(wyst);
  return wyst.insert(
    type,
    mediaNodeProps({ ref: given.ref, alt: text(given.alt), name: text(given.name) }),
    parentId,
    index,
  );
}

/** A file chosen or given for a block of the type: refused, or pending until the store has it. */
export async function uploadFile(wyst: Wyst, type: MediaType, file: File): Promise<EditorBlock | undefined> {
  if (!wyst.registry.has(type)) return undefined;
  const files = Files.get(wyst);
  const { parentId, index } = placeAfterAnchor(wyst);
  const refusal = files.checkSize(file.size);
  if (refusal) {
    wyst.warn(`file "${file.name}" refused: ${refusal.message}`);
    return wyst.insert(type, mediaNodeProps({ name: file.name, status: "rejected", reason: refusal }), parentId, index);
  }
  let block: EditorBlock | undefined;
  await wyst.transact(() => {
    block = wyst.insertPending(type, mediaNodeProps({ name: file.name, status: "pending" }), parentId, index);
    if (block instanceof MediaBlock) block.previewUrl = URL.createObjectURL(file);
  });
  let props: Props;
  try {
    const stored = await files.ingest(file);
    props = { ref: stored.ref, status: files.initialStatus(stored.id) };
  } catch (error) {
    props =
      error instanceof FileRejectedError
        ? { status: "rejected", reason: error.reason }
        : { status: "error", reason: reasonOf("upload-failed") };
  }
  const live = wyst.blocks.get(block!.id);
  if (!live || !wyst.tree.has(live.id) || wyst.tree.isNodeDeleted(live.id)) return undefined;
  await wyst.transact(() => {
    for (const [key, value] of Object.entries(props)) live.node.data.set(key, value as never);
  });
  if (props.status === "pending") void files.uploader.upload(files.hashOf(props.ref)!);
  return live;
}

/** Opens the platform's file chooser; the first chosen file becomes a block of the type. */
export function pickFile(wyst: Wyst, type: MediaType, accept: string): Promise<EditorBlock | undefined> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      resolve(file ? uploadFile(wyst, type, file) : undefined);
    });
    input.addEventListener("cancel", () => resolve(undefined));
    input.click();
  });
}

export interface MediaExtensionFields {
  type: MediaType;
  block: typeof MediaBlock;
  component: unknown;
  title: string;
  icon: string;
  aliases: string[];
  order: number;
  accept: string;
  accepts: (file: File) => boolean;
  priority: number;
}

/** The record of one media type: its block, view, slash command, actions and paste file handler. */
export function mediaExtension(fields: MediaExtensionFields): Extension {
  const { type, accept } = fields;
  const handler: PasteFileHandler = {
    priority: fields.priority,
    accepts: (file) => fields.accepts(file),
    block: (file) => ({ type, partial: false, props: { name: file.name, alt: "" } }),
  };
  return extension(type, {
    block: fields.block,
    component: fields.component,
    slashCommands: [
      {
        title: fields.title,
        icon: fields.icon,
        aliases: fields.aliases,
        group: "media",
        order: fields.order,
        run: (wyst) => wyst.exec(`${type}:pick`),
      },
    ],
    actions: {
      [`${type}:pick`]: (wyst) => pickFile(wyst, type, accept),
      [`${type}:insert`]: (wyst, data) => insertMedia(wyst, type, data),
    },
    pasteFileHandlers: [handler],
  });
}

/** A present reference that fails the media check; an absent one is no refusal. */
export function refusedAddress(ref: string | null | undefined): boolean {
  return ref !== null && ref !== undefined && ref.trim() !== "" && checkAddress(ref.trim(), "media") === undefined;
}

/** A reference that may be written out: present and safe (an unsafe one is never written). */
export function usable(ref: string): boolean {
  return ref !== "" && checkAddress(ref, "media") !== undefined;
}

/** A string prop of a fragment item, else "". */
export const itemText = (item: FragmentItem, key: string) => text(item.props?.[key]);
