// The channel to the window shell: command calls over the app:// scheme and events pushed by the
// shell. No other module of the front end talks to the shell; the contract is in CHANNEL.md.

import {
  commands,
  shellCommands,
  type CommandAnswers,
  type CommandForm,
  type CommandInputs,
  type CommandName,
  type ShellCommandAnswers,
  type ShellCommandInputs,
  type ShellCommandName,
} from "./commands";

declare global {
  interface Window {
    /** Present when the page runs inside the application's window (the shell injects it). */
    __tanselShell?: unknown;
    /** Installed by the page; the shell calls it to deliver an event. True: a listener holds it. */
    __tanselEvent?: (name: string, payload: unknown) => boolean;
  }
}

/** The kinds of a failure: the back end's error kinds, then the window shell's own. */
export const ERROR_KINDS = [
  "io",
  "zip",
  "json",
  "notABook",
  "tooNew",
  "unknownBook",
  "carryFailed",
  "badRequest",
  "export",
  "capture",
  "import",
  "unknownCommand",
  "notAllowed",
  "invalidArgs",
  "shell",
] as const;
export type ErrorKind = (typeof ERROR_KINDS)[number];

/** The response header that carries a failure's kind beside its text. */
const ERROR_KIND_HEADER = "Tansel-Error-Kind";

function kindOf(header: string | null): ErrorKind {
  return (ERROR_KINDS as readonly string[]).includes(header ?? "") ? (header as ErrorKind) : "shell";
}

/**
 * A refused command: `message` is the back end's error text, as the writer may be shown it, and
 * `kind` what kind of failure it is (a failure without a known kind is the shell's).
 */
export class BackendError extends Error {
  override readonly name = "BackendError";

  constructor(
    message: string,
    readonly status: number,
    readonly kind: ErrorKind = "shell",
  ) {
    super(message);
  }
}

export function inWindowShell(): boolean {
  return typeof window !== "undefined" && window.__tanselShell !== undefined;
}

type Input = readonly [body?: object, headers?: Record<string, string>];

function request(form: CommandForm, [body, headers]: Input): RequestInit {
  const sent: Record<string, string> = { ...headers };
  if (form.body === "raw" && body instanceof Uint8Array) {
    sent["content-type"] = "application/octet-stream";
    // An exact ArrayBuffer: the web view may not be handed a Blob, and a view's backing buffer
    // can hold more than the view.
    const exact = body.byteOffset === 0 && body.byteLength === body.buffer.byteLength;
    return { method: "POST", headers: sent, body: exact ? (body.buffer as ArrayBuffer) : body.slice().buffer };
  }
  sent["content-type"] = "application/json";
  return { method: "POST", headers: sent, body: JSON.stringify(body ?? {}) };
}

async function send(name: string, form: CommandForm, input: Input): Promise<unknown> {
  const response = await fetch(`/ipc/${name}`, request(form, input));
  if (!response.ok) {
    throw new BackendError(await response.text(), response.status, kindOf(response.headers.get(ERROR_KIND_HEADER)));
  }
  if (form.answer === "raw") return new Uint8Array(await response.arrayBuffer());
  const text = await response.text();
  return text === "" ? null : JSON.parse(text);
}

/** Calls one of the program's commands with its inputs; the answer is parsed JSON or bytes. */
export function call<N extends CommandName>(name: N, ...input: CommandInputs[N]): Promise<CommandAnswers[N]> {
  return send(name, commands[name], input) as Promise<CommandAnswers[N]>;
}

/** Calls one of the window shell's own commands. */
export function shellCall<N extends ShellCommandName>(
  name: N,
  ...input: ShellCommandInputs[N]
): Promise<ShellCommandAnswers[N]> {
  return send(name, shellCommands[name], input) as Promise<ShellCommandAnswers[N]>;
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

// The window shell's own commands that the start-up and the window bar need.
export const appVersion = () => shellCall("app_version");
export const restartApp = () => shellCall("process_restart");
export const destroyWindow = () => shellCall("window_destroy");
export const minimizeWindow = () => shellCall("window_minimize");
export const toggleMaximizeWindow = () => shellCall("window_toggle_maximize");
/** Asks to close: the shell first offers the close to the page (`window://close-requested`). */
export const closeWindow = () => shellCall("window_close");
/** Where the feedback card posts its messages. */
export const feedbackAddress = () => shellCall("app_feedback_address");
/** The updater: a newer release or null; then its package fetched and verified; then installed. */
export const updaterCheck = () => shellCall("updater_check");
export const updaterDownload = () => shellCall("updater_download");
export const updaterInstall = () => shellCall("updater_install");
/** A listener that answers true holds the close and ends it itself with `destroyWindow`. */
export const onCloseRequested = (handler: () => boolean) => listen("window://close-requested", () => handler());
