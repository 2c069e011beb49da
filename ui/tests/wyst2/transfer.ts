// A data transfer as a paste, a copy or a drop hands it over: its formats and its files.
import type { Wyst } from "../../src/wyst";

export class FakeTransfer {
  readonly #data = new Map<string, string>();
  readonly #untyped: Record<string, string>;
  readonly files: File[];

  /** `untyped`: held, answered by getData, but not listed in `types`. */
  constructor(data: Record<string, string> = {}, files: File[] = [], untyped: Record<string, string> = {}) {
    for (const [format, value] of Object.entries(data)) this.#data.set(format, value);
    this.files = files;
    this.#untyped = untyped;
  }

  get types(): string[] {
    return [...this.#data.keys(), ...(this.files.length > 0 ? ["Files"] : [])];
  }

  get items(): never[] {
    return [];
  }

  getData(format: string): string {
    return this.#data.get(format) ?? this.#untyped[format] ?? "";
  }

  setData(format: string, value: string): void {
    this.#data.set(format, value);
  }
}

/** A cancelable, bubbling clipboard event carrying the transfer. */
export function clipboardEvent(type: "copy" | "cut" | "paste", transfer: FakeTransfer): Event {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, "clipboardData", { value: transfer });
  return event;
}

/**
 * Pastes the transfer on the editor's first block as the browser would, and answers the event once
 * the editor's handler has ended: on a loaded machine it reads the transfer after a few ticks.
 */
export async function dispatchPaste(editor: { root: HTMLElement; wyst: Wyst }, transfer: FakeTransfer): Promise<Event> {
  const { wyst } = editor;
  const handle = wyst.handlePaste.bind(wyst);
  let pasted: Promise<void> | undefined;
  wyst.handlePaste = (given) => (pasted = handle(given));
  const event = clipboardEvent("paste", transfer);
  try {
    editor.root.querySelector("[data-block-id]")!.dispatchEvent(event);
    await pasted;
  } finally {
    Reflect.deleteProperty(wyst, "handlePaste");
  }
  return event;
}

/** The transfer as the engine's handlers take it. */
export const asTransfer = (transfer: FakeTransfer) => transfer as unknown as DataTransfer;
