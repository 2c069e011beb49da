// The paste pipeline: a data transfer (a paste or a drop) is read by the registered paste
// interpreters, highest priority first, or its files by the file handlers, and the fragment
// they give is inserted (fragment.ts). A block that pastes as plain text takes the text only.
import { Files, type DroppedFile, type SystemClipboard } from "./assets/files.svelte";
import type { EditorBlock } from "./block.svelte";
import { CLIPBOARD_FORMAT, type Fragment, type FragmentItem, type PasteInterpreter } from "./extension";
import { insertFragment, type PasteTarget } from "./fragment";
import type { Wyst } from "./wyst.svelte";

/** The interpreters by priority, highest first; equal priorities keep their registration order. */
export function orderedInterpreters(wyst: Wyst): PasteInterpreter[] {
  return [...wyst.pasteInterpreters].sort((a, b) => (b.priority ?? 0) - (a.priority ?? 0));
}

function transferFiles(transfer: DataTransfer): File[] {
  const files = [...(transfer.files ?? [])];
  if (files.length > 0) return files;
  return [...(transfer.items ?? [])]
    .filter((item) => item.kind === "file")
    .map((item) => item.getAsFile())
    .filter((file): file is File => file !== null);
}

/** A file and the media item its handler made for it. */
interface FileItem {
  file: File;
  item: FragmentItem;
}

/** The items the file handlers make of the transfer's files, unless its text should win. */
function collectFiles(wyst: Wyst, transfer: DataTransfer, interpreters: readonly PasteInterpreter[]): FileItem[] {
  if (wyst.pasteFileHandlers.length === 0) return [];
  const files = transferFiles(transfer);
  if (files.length === 0) return [];
  // A copy from an editor carries its media itself.
  if ([...transfer.types].includes(CLIPBOARD_FORMAT)) return [];
  const claimed = interpreters.some((interpreter) => {
    if (!interpreter.outranksFiles) return false;
    const data = transfer.getData(interpreter.format);
    return data !== "" && interpreter.outranksFiles(data) === true;
  });
  if (claimed) return [];
  const items: FileItem[] = [];
  for (const file of files) {
    for (const handler of wyst.pasteFileHandlers) {
      try {
        if (!handler.accepts(file, wyst)) continue;
        const item = handler.block(file, wyst);
        if (item) items.push({ file, item: { ...item, partial: false } });
        break;
      } catch (error) {
        wyst.warn(`paste: a file handler failed: ${String(error)}`);
      }
    }
  }
  return items;
}

/** Replaces the block's selection (or inserts at the offset) with the text, line ends made line feeds. */
export async function insertPlainText(wyst: Wyst, block: EditorBlock, text: string, offset?: number): Promise<void> {
  const behavior = block.textBehavior;
  if (!behavior) return;
  const inserted = text.replace(/\r\n?/g, "\n");
  const selection = block.selection;
  const from = Math.min(offset ?? selection?.from ?? behavior.text.length, behavior.container.length);
  const to = offset === undefined && selection ? Math.min(selection.to, behavior.container.length) : from;
  wyst.isolateUndoStep();
  await wyst.transact(() => {
    if (to > from) behavior.container.delete(from, to - from);
    behavior.container.insert(from, inserted);
    return { block, offset: from + inserted.length };
  });
}

/** Reads the transfer and inserts what it gives at the target (else at the selection). */
export async function runPastePipeline(wyst: Wyst, transfer: DataTransfer, target?: PasteTarget): Promise<void> {
  const interpreters = orderedInterpreters(wyst);
  const files = collectFiles(wyst, transfer, interpreters);
  const receiving = target ? (target.side === "inside" ? target.block : undefined) : wyst.selection.anchorBlock;
  if (receiving?.pastesAsPlainText && (target !== undefined || wyst.selection.focusBlock === receiving)) {
    const plain = transfer.getData("text/plain");
    if (plain !== "") {
      await insertPlainText(wyst, receiving, plain, target?.offset);
      return;
    }
    if (files.length === 0) return;
  }
  if (files.length > 0) {
    await insertFiles(wyst, files, target);
    return;
  }
  for (const interpreter of interpreters) {
    const data = transfer.getData(interpreter.format);
    if (data === "") continue;
    let fragment: Fragment | undefined;
    try {
      fragment = interpreter.interpret(data, wyst);
    } catch (error) {
      wyst.errors(error, `paste interpreter for "${interpreter.format}"`);
      continue;
    }
    if (fragment) {
      await insertFragment(wyst, fragment, { at: target });
      return;
    }
  }
  wyst.warn("handlePaste: no interpreter matched");
}

/** A paste event: the engine inserts the clipboard's content itself, never the browser. */
export async function handlePaste(wyst: Wyst, event: ClipboardEvent): Promise<void> {
  event.preventDefault();
  if (wyst.readonly || !event.clipboardData) return;
  wyst.scheduleCaretScroll();
  wyst.selection.sync();
  // Read now: the event's data is gone once the handler waits.
  const given = copiedTransfer(event.clipboardData);
  const transfer = [...given.types].includes(CLIPBOARD_FORMAT) ? given : await withSystemClipboard(wyst, given);
  if (!wyst.readonly) await runPastePipeline(wyst, transfer);
}

// A web view may hold a text that its transfer lists no type for (WebKitGTK, for a text offered
// only as UTF8_STRING or STRING).
const TEXT_TYPES = ["text/plain", "text/html", "text/uri-list"];

/** A transfer of its own holding the given one's texts and files. */
export function copiedTransfer(given: DataTransfer): DataTransfer {
  const copy = new DataTransfer();
  for (const type of new Set([...given.types, ...TEXT_TYPES])) {
    if (type === "Files") continue;
    const data = given.getData(type);
    if (data !== "") copy.setData(type, data);
  }
  for (const file of transferFiles(given)) copy.items.add(file);
  return copy;
}

/**
 * The transfer with the system clipboard's own texts in place of the web view's, and its files
 * when the transfer has none: what the program that owns the clipboard offered.
 */
async function withSystemClipboard(wyst: Wyst, transfer: DataTransfer): Promise<DataTransfer> {
  const read = wyst.fileConfig.systemClipboard;
  if (!read) return transfer;
  let offered: SystemClipboard;
  try {
    offered = await read();
  } catch (error) {
    wyst.errors(error, "systemClipboard");
    return transfer;
  }
  if (offered.html && /\S/.test(offered.html)) transfer.setData("text/html", offered.html);
  if (offered.text) transfer.setData("text/plain", offered.text);
  if (transferFiles(transfer).length === 0) for (const file of offered.files ?? []) transfer.items.add(file);
  return transfer;
}

/** The addresses of a `text/uri-list`, its comment lines left out. */
function uriList(data: string): string[] {
  return data
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "" && !line.startsWith("#"));
}

/**
 * A drop's data, read before the handler waits: a drop that lists addresses and carries no file
 * (a file manager's drag) gets as its files the local files the host reads of it, and its other
 * addresses stay its text; any other drop is answered as it is.
 */
export async function withDroppedFiles(wyst: Wyst, given: DataTransfer): Promise<DataTransfer> {
  const transfer = copiedTransfer(given);
  const read = wyst.fileConfig.droppedFiles;
  // WebKitGTK lists the addresses' type but shows the page no address of a local file.
  if (!read || transferFiles(transfer).length > 0 || ![...given.types].includes("text/uri-list")) return transfer;
  let dropped: DroppedFile[];
  try {
    dropped = await read(Files.get(wyst).maxFileSize ?? Number.MAX_SAFE_INTEGER);
  } catch (error) {
    wyst.errors(error, "droppedFiles");
    return transfer;
  }
  if (dropped.length === 0) return transfer;
  // The web view's texts name the files that are now the drop's own: only the other addresses stay.
  const rest = uriList(transfer.getData("text/uri-list")).filter((uri) => !uri.toLowerCase().startsWith("file:"));
  const files = new DataTransfer();
  for (const type of transfer.types) if (!TEXT_TYPES.includes(type)) files.setData(type, transfer.getData(type));
  if (rest.length > 0) {
    files.setData("text/uri-list", rest.join("\r\n"));
    files.setData("text/plain", rest.join("\n"));
  }
  for (const { file } of dropped) files.items.add(file);
  return files;
}

/** A target that survives the wait for the files: an "inside" target follows its text through a cursor. */
function stableTarget(wyst: Wyst, target: PasteTarget | undefined): () => PasteTarget | undefined {
  if (!target) return () => undefined;
  const cursor = target.side === "inside" ? target.block.textBehavior?.container.getCursor(target.offset) : undefined;
  return () => {
    const block = wyst.blocks.get(target.block.id);
    if (!block) {
      const last = wyst.lastVisibleBlock;
      return (
        last && {
          block: last,
          offset: last.textBehavior?.text.length ?? 0,
          side: last.textBehavior ? "inside" : "after",
        }
      );
    }
    const offset = cursor ? (wyst.doc.getCursorPos(cursor)?.offset ?? target.offset) : target.offset;
    return { ...target, block, offset };
  };
}

/** Files staged in the asset store, then inserted as one fragment of media blocks. */
async function insertFiles(wyst: Wyst, files: readonly FileItem[], target: PasteTarget | undefined): Promise<void> {
  const store = Files.get(wyst);
  const at = stableTarget(wyst, target);
  const items: FragmentItem[] = [];
  for (const { file, item } of files) {
    try {
      const staged = await store.stage(file);
      items.push({ ...item, partial: false, props: { ...item.props, ref: staged.ref, ...staged.props } });
    } catch (error) {
      wyst.warn(`paste: could not read file "${file.name}": ${String(error)}`);
    }
  }
  if (items.length > 0) await insertFragment(wyst, { blocks: items }, { at: at() });
}
