// The channel to the window shell: command calls over the app:// scheme and events pushed by the
// shell. No other module of the front end talks to the shell; the contract is in CHANNEL.md.

import type { JsonObject } from "./framing";

declare global {
  interface Window {
    /** Present when the page runs inside the application's window (the shell injects it). */
    __tanselShell?: unknown;
    /** Installed by the page; the shell calls it to deliver an event. True: a listener holds it. */
    __tanselEvent?: (name: string, payload: unknown) => boolean;
  }
}

/** A refused command: `message` is the back end's error text, as the writer may be shown it. */
export class BackendError extends Error {
  override readonly name = "BackendError";

  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
  }
}

export type CallBody = JsonObject | Uint8Array;
export type CallOptions = { headers?: Record<string, string> };

export function inWindowShell(): boolean {
  return typeof window !== "undefined" && window.__tanselShell !== undefined;
}

function request(body: CallBody | undefined, options: CallOptions): RequestInit {
  const headers: Record<string, string> = { ...options.headers };
  if (body instanceof Uint8Array) {
    headers["content-type"] = "application/octet-stream";
    // An exact ArrayBuffer: the web view may not be handed a Blob, and a view's backing buffer
    // can hold more than the view.
    const exact = body.byteOffset === 0 && body.byteLength === body.buffer.byteLength;
    return { method: "POST", headers, body: exact ? (body.buffer as ArrayBuffer) : body.slice().buffer };
  }
  headers["content-type"] = "application/json";
  return { method: "POST", headers, body: JSON.stringify(body ?? {}) };
}

async function post(command: string, body: CallBody | undefined, options: CallOptions): Promise<Response> {
  const response = await fetch(`/ipc/${command}`, request(body, options));
  if (!response.ok) throw new BackendError(await response.text(), response.status);
  return response;
}

/** Calls a command whose answer is JSON; an empty answer is `null`. */
export async function invoke<T>(command: string, body?: CallBody, options: CallOptions = {}): Promise<T> {
  const text = await (await post(command, body, options)).text();
  return (text === "" ? null : JSON.parse(text)) as T;
}

/** Calls a command whose answer is raw bytes. */
export async function invokeBytes(command: string, body?: CallBody, options: CallOptions = {}): Promise<Uint8Array> {
  return new Uint8Array(await (await post(command, body, options)).arrayBuffer());
}

type Handler = (payload: unknown) => unknown;
const handlers = new Map<string, Set<Handler>>();

/** Hands the event to every listener; answers whether one of them answered true (held it). */
function deliver(name: string, payload: unknown): boolean {
  let held = false;
  for (const handler of [...(handlers.get(name) ?? [])]) {
    try {
      if (handler(payload) === true) held = true;
    } catch (error) {
      // One failing listener must not starve the others; the error still reaches the window.
      setTimeout(() => {
        throw error;
      });
    }
  }
  return held;
}

/** Listens to one event of the shell; the returned function stops listening. */
export function listen(name: string, handler: Handler): () => void {
  window.__tanselEvent ??= deliver;
  const set = handlers.get(name) ?? new Set<Handler>();
  handlers.set(name, set);
  const own: Handler = (payload) => handler(payload);
  set.add(own);
  return () => {
    set.delete(own);
  };
}

/** What the updater found: a newer release, or null when there is none. */
export type UpdateOffer = { version: string; [key: string]: unknown } | null;

// The window shell's own commands that the start-up and the update flow need.
export const appVersion = () => invoke<string>("app_version");
export const checkForUpdate = () => invoke<UpdateOffer>("updater_check");
export const restartApp = () => invoke<null>("process_restart");
export const destroyWindow = () => invoke<null>("window_destroy");
export const minimizeWindow = () => invoke<null>("window_minimize");
export const toggleMaximizeWindow = () => invoke<null>("window_toggle_maximize");
/** Asks to close: the shell first offers the close to the page (`window://close-requested`). */
export const closeWindow = () => invoke<null>("window_close");
/** A listener that answers true holds the close and ends it itself with `destroyWindow`. */
export const onCloseRequested = (handler: () => boolean) => listen("window://close-requested", () => handler());
