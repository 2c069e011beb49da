// Confirmation gestures: a command too heavy for one key press waits for the key to be held
// ("hold"), pressed once more ("invite") or for one of several actions to be picked ("choose").
// One gesture at a time; it announces itself for screen readers and gives up on any key, click,
// selection change or loss of focus that shows the writer meant something else.
import type { CommandContext, CommandEntry, CommandGestures } from "../commands";
import type { System, Wyst } from "../wyst.svelte";
import { chordOfEvent, chordText, MODIFIER_KEYS, parseChord, type Chord } from "./chords";

export type Strategy = "hold" | "invite" | "choose";
export type CancelReason =
  "api" | "key" | "escape" | "timeout" | "release" | "selection" | "click" | "blur" | "restart";

export interface ConfirmOption {
  id?: unknown;
  label?: unknown;
  display?: unknown;
  group?: unknown;
  detail?: unknown;
  [key: string]: unknown;
}

export type MessageKey = "hold" | "invite" | "choose" | "option" | "done" | "cancelled";

/** What a message is given; a text override may name them as {keys}, {label}, {count} and {position}. */
export interface MessageArgs {
  keys?: string;
  label?: string;
  options?: readonly OptionDescriptor[];
  option?: OptionDescriptor;
  index?: number;
  count?: number;
}

export type Message = string | ((args: MessageArgs) => unknown);

export interface ConfirmRecord {
  strategy: unknown;
  holdMs?: number;
  inviteMs?: number;
  target?: ((context: CommandContext) => unknown) | { element?: unknown };
  options?: ConfirmOption[] | ((context: CommandContext) => unknown);
  footer?: string | ((context: CommandContext) => unknown);
  messages?: Partial<Record<MessageKey, Message>>;
}

export interface ConfirmClock {
  now(): number;
  /** Runs after the delay; answers a function that stops it. */
  timeout(run: () => void, ms: number): () => void;
  /** Runs on the next frame; answers a function that stops it. */
  frame(run: () => void): () => void;
}

export interface CommandConfirmOptions {
  holdMs?: number;
  inviteMs?: number;
  messages?: Partial<Record<MessageKey, Message>>;
  clock?: Partial<ConfirmClock>;
}

export interface OptionDescriptor {
  id: string;
  label: string;
  display?: string;
  group?: string;
  detail?: string;
}

/** The gesture shown to the writer. */
export class PendingCommand {
  readonly id: string;
  readonly strategy: Strategy;
  readonly label: string;
  readonly display: string;
  readonly message: string;
  readonly target: Element | undefined;
  readonly options: readonly OptionDescriptor[];
  readonly footer: string;
  progress = $state(0);
  selectedIndex = $state(0);

  constructor(fields: Omit<PendingCommand, "progress" | "selectedIndex">) {
    this.id = fields.id;
    this.strategy = fields.strategy;
    this.label = fields.label;
    this.display = fields.display;
    this.message = fields.message;
    this.target = fields.target;
    this.options = fields.options;
    this.footer = fields.footer;
  }
}

interface Gesture {
  entry: CommandEntry | undefined;
  context: CommandContext;
  canonical: string;
  chord: Chord | undefined;
  code: string | undefined;
  start: number;
  duration: number;
  stop: (() => void) | undefined;
  waiting: boolean;
  selection: readonly [Node | null, number, Node | null, number] | undefined;
  choices: ((context: CommandContext) => { ok: boolean; label: string })[];
  messages: Partial<Record<MessageKey, Message>> | undefined;
}

const DEFAULT_HOLD_MS = 700;
const DEFAULT_INVITE_MS = 5000;
const FRAME_MS = 16;
const ZERO_WIDTH_SPACE = "\u200b";
const ANNOUNCED_CANCELS: readonly CancelReason[] = ["release", "escape", "timeout"];

const DEFAULT_MESSAGES: Record<MessageKey, (args: MessageArgs) => string> = {
  hold: ({ keys, label }) => `Hold ${keys} to confirm: ${label}`,
  invite: ({ keys, label }) => `Press ${keys} again to confirm: ${label}. Escape cancels.`,
  choose: ({ options = [] }) =>
    `${options.length} actions apply here. Arrow keys and Enter, or a number, to choose. Escape cancels.`,
  option: ({ option, index = 0, count = 0 }) => `${index + 1} of ${count}: ${option?.label ?? ""}`,
  done: ({ label }) => `${label}: done`,
  cancelled: () => "Cancelled",
};

const positive = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) && value > 0 ? value : undefined;

const nonEmpty = (value: unknown): string | undefined =>
  typeof value === "string" && value !== "" ? value : undefined;

function defaultClock(): ConfirmClock {
  return {
    now: () => (typeof performance !== "undefined" ? performance.now() : Date.now()),
    timeout: (run, ms) => {
      const timer = setTimeout(run, ms);
      return () => clearTimeout(timer);
    },
    frame: (run) => {
      if (typeof requestAnimationFrame === "function") {
        const frame = requestAnimationFrame(run);
        return () => cancelAnimationFrame(frame);
      }
      const timer = setTimeout(run, FRAME_MS);
      return () => clearTimeout(timer);
    },
  };
}

export class CommandConfirm implements System, CommandGestures {
  readonly holdMs: number;
  readonly inviteMs: number;
  readonly messages: Partial<Record<MessageKey, Message>>;
  readonly clock: ConfirmClock;
  pendingCommand = $state.raw<PendingCommand | undefined>(undefined);
  announcement = $state("");

  readonly #wyst: Wyst;
  #gesture: Gesture | undefined;
  #justDone: { canonical: string; code: string | undefined; key: string } | undefined;
  #marked = false;
  #listening: (() => void) | undefined;

  constructor(wyst: Wyst, options: CommandConfirmOptions = {}) {
    this.#wyst = wyst;
    this.holdMs = positive(options.holdMs) ?? DEFAULT_HOLD_MS;
    this.inviteMs = positive(options.inviteMs) ?? DEFAULT_INVITE_MS;
    this.messages = options.messages ?? {};
    this.clock = { ...defaultClock(), ...options.clock };
  }

  get busy(): boolean {
    return this.#gesture !== undefined || this.#justDone !== undefined;
  }

  pendingOn(target: unknown): PendingCommand | undefined {
    const pending = this.pendingCommand;
    return pending && target !== undefined && pending.target === target ? pending : undefined;
  }

  // ---- opening

  begin(entry: CommandEntry, context: CommandContext, event: KeyboardEvent): boolean {
    return this.#openFromKey(event, (chord) => {
      const gesture = this.#gestureFor(entry, context, chord, event.code);
      return entry.definition.confirm!.strategy === "choose"
        ? this.#openChoice(gesture)
        : this.#openTimed(gesture, false);
    });
  }

  beginTie(entries: CommandEntry[], context: CommandContext, event: KeyboardEvent): boolean {
    return this.#openFromKey(event, (chord) => {
      const registry = this.#wyst.commands;
      const gesture = this.#gestureFor(undefined, context, chord, event.code);
      const display = registry.display(gesture.canonical);
      const options = entries.map((entry) => ({ id: entry.id, label: registry.label(entry, context), display }));
      gesture.choices = entries.map((entry) => (at) => ({
        ok: registry.execute(entry, at).ok,
        label: registry.label(entry, at),
      }));
      return this.#showChoice(gesture, `choose:${gesture.canonical}`, options, "");
    });
  }

  /** A key press that opens a gesture: a repeat is swallowed, else the old gesture makes way. */
  #openFromKey(event: KeyboardEvent, open: (chord: Chord) => boolean): boolean {
    const chord = chordOfEvent(event);
    if (!chord) return false;
    if (event.repeat) {
      event.preventDefault();
      return true;
    }
    this.#restart();
    const opened = open(chord);
    if (opened) event.preventDefault();
    return opened;
  }

  /** Opens the command's gesture without a key press (from a menu or a button). */
  offer(id: string, context?: CommandContext): boolean {
    const registry = this.#wyst.commands;
    const entry = registry.entry(id);
    const strategy = entry?.definition.confirm?.strategy;
    if (!entry || (strategy !== "hold" && strategy !== "invite" && strategy !== "choose")) return false;
    const at = context ?? registry.context();
    if (!registry.applies(entry, at)) return false;
    if (strategy === "choose") {
      this.#restart();
      return this.#openChoice(this.#gestureFor(entry, at, undefined, undefined));
    }
    const chord = entry.keys.map((key) => parseChord(key, registry.platform)).find((parsed) => parsed !== undefined);
    if (!chord) {
      this.#wyst.warn(`commands: "${id}" has no key to confirm with: ${strategy} not opened`);
      return false;
    }
    this.#restart();
    return this.#openTimed(this.#gestureFor(entry, at, chord, undefined), true);
  }

  #restart(): void {
    this.#justDone = undefined;
    if (this.#gesture) this.cancel("restart");
  }

  #gestureFor(
    entry: CommandEntry | undefined,
    context: CommandContext,
    chord: Chord | undefined,
    code: string | undefined,
  ): Gesture {
    const selection = this.#wyst.selection.domSelection();
    return {
      entry,
      context,
      canonical: chord ? chordText(chord) : "",
      chord,
      code: code || undefined,
      start: this.clock.now(),
      duration: 0,
      stop: undefined,
      waiting: false,
      selection: selection
        ? [selection.anchorNode, selection.anchorOffset, selection.focusNode, selection.focusOffset]
        : undefined,
      choices: [],
      messages: entry?.definition.confirm?.messages,
    };
  }

  /** Hold and invite; `offered` when no key was pressed yet. */
  #openTimed(gesture: Gesture, offered: boolean): boolean {
    const entry = gesture.entry!;
    const confirm = entry.definition.confirm!;
    const strategy = confirm.strategy as "hold" | "invite";
    gesture.duration =
      strategy === "hold" ? (positive(confirm.holdMs) ?? this.holdMs) : (positive(confirm.inviteMs) ?? this.inviteMs);
    const label = this.#wyst.commands.label(entry, gesture.context);
    const keys = this.#wyst.commands.display(gesture.canonical);
    const message = this.#message(gesture, strategy, { keys, label });
    this.#gesture = gesture;
    this.pendingCommand = new PendingCommand({
      id: entry.id,
      strategy,
      label,
      display: keys,
      message,
      target: this.#target(entry, gesture.context),
      options: [],
      footer: "",
    });
    this.#announce(message);
    if (strategy === "invite") gesture.stop = this.clock.timeout(() => this.cancel("timeout"), gesture.duration);
    else if (offered) {
      gesture.waiting = true;
      gesture.stop = this.clock.timeout(() => this.cancel("timeout"), this.inviteMs);
    } else this.#startHolding(gesture);
    return true;
  }

  #startHolding(gesture: Gesture): void {
    gesture.stop?.();
    gesture.waiting = false;
    gesture.start = this.clock.now();
    const step = () => {
      if (this.#gesture !== gesture) return;
      const progress = Math.min(1, Math.max(0, (this.clock.now() - gesture.start) / gesture.duration));
      if (this.pendingCommand) this.pendingCommand.progress = progress;
      if (progress >= 1) this.#complete(gesture, undefined);
      else gesture.stop = this.clock.frame(step);
    };
    gesture.stop = this.clock.frame(step);
  }

  #target(entry: CommandEntry, context: CommandContext): Element | undefined {
    const target = entry.definition.confirm?.target;
    let value: unknown = target;
    if (typeof target === "function") {
      try {
        value = target(context);
      } catch (error) {
        this.#wyst.warn(`commands: confirm.target of "${entry.id}" failed: ${String(error)}`);
        return undefined;
      }
    }
    if (typeof Element !== "undefined" && value instanceof Element) return value;
    const element = (value as { element?: unknown } | undefined)?.element;
    return typeof Element !== "undefined" && element instanceof Element ? element : undefined;
  }

  #openChoice(gesture: Gesture): boolean {
    const entry = gesture.entry!;
    const confirm = entry.definition.confirm!;
    const warn = (what: string, error: unknown) =>
      this.#wyst.warn(`commands: confirm.${what} of "${entry.id}" failed: ${String(error)}`);
    let raw: unknown = confirm.options;
    if (typeof raw === "function") {
      try {
        raw = raw(gesture.context);
      } catch (error) {
        warn("options", error);
        return false;
      }
    }
    if (!Array.isArray(raw) || raw.length === 0) return false;
    const options = (raw as ConfirmOption[]).map((option, index) => describeOption(option ?? {}, index));
    gesture.choices = (raw as ConfirmOption[]).map((option) => (context) => ({
      ok: this.#wyst.commands.execute(entry, context, option).ok,
      label: this.#wyst.commands.label(entry, context),
    }));
    let footer: unknown = confirm.footer;
    if (typeof footer === "function") {
      try {
        footer = footer(gesture.context);
      } catch (error) {
        warn("footer", error);
        footer = "";
      }
    }
    return this.#showChoice(gesture, entry.id, options, typeof footer === "string" ? footer : "");
  }

  #showChoice(gesture: Gesture, id: string, options: OptionDescriptor[], footer: string): boolean {
    if (options.length === 0) return false;
    const keys = gesture.canonical ? this.#wyst.commands.display(gesture.canonical) : "";
    const label = gesture.entry ? this.#wyst.commands.label(gesture.entry, gesture.context) : "";
    const message = this.#message(gesture, "choose", { keys, label, options });
    this.#gesture = gesture;
    this.pendingCommand = new PendingCommand({
      id,
      strategy: "choose",
      label: gesture.entry ? label : message,
      display: keys,
      message,
      target: gesture.entry ? this.#target(gesture.entry, gesture.context) : undefined,
      options,
      footer,
    });
    this.#announce(`${message} ${this.#optionMessage(gesture, 0)}`);
    return true;
  }

  // ---- keys

  /** Sees every key press first while busy; answers whether it consumed it. */
  handleKeydown(event: KeyboardEvent): boolean {
    if (MODIFIER_KEYS.has(event.key)) return false;
    const chord = chordOfEvent(event);
    const canonical = chord ? chordText(chord) : undefined;
    const swallow = () => {
      event.preventDefault();
      return true;
    };
    const gesture = this.#gesture;
    const pending = this.pendingCommand;
    if (!gesture || !pending) {
      const done = this.#justDone;
      if (done && canonical === done.canonical) {
        if (event.repeat) return swallow();
        this.#justDone = undefined;
      }
      return false;
    }
    const same = canonical !== undefined && canonical === gesture.canonical;
    if (pending.strategy === "hold") {
      if (same && gesture.waiting && !event.repeat) {
        gesture.code = event.code || undefined;
        this.#startHolding(gesture);
        return swallow();
      }
      if (same) return swallow();
    } else if (pending.strategy === "invite") {
      if (same) {
        if (!event.repeat) this.#complete(gesture, event);
        return swallow();
      }
      if (event.key === "Escape") {
        this.cancel("escape");
        return swallow();
      }
    } else {
      const count = pending.options.length;
      const plain = !event.ctrlKey && !event.metaKey && !event.altKey;
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        this.highlight(pending.selectedIndex + (event.key === "ArrowDown" ? 1 : -1));
        return swallow();
      }
      if (event.key === "Enter" && plain) {
        if (!event.repeat) this.choose(pending.selectedIndex, event);
        return swallow();
      }
      const digit = /^[1-9]$/.test(event.key) ? Number(event.key) : 0;
      if (digit > 0 && plain && digit <= count) {
        this.choose(digit - 1, event);
        return swallow();
      }
      if (event.key === "Escape") {
        this.cancel("escape");
        return swallow();
      }
    }
    this.cancel("key");
    return false;
  }

  /** A key release: ends a hold early and forgets a completed hold's key. */
  handleKeyup(event: KeyboardEvent): void {
    const released = (chord: Chord | undefined, code: string | undefined, key: string) =>
      (code ? event.code === code : event.key.toLowerCase() === key.toLowerCase()) ||
      (chord !== undefined &&
        ((chord.ctrl && event.key === "Control") ||
          (chord.alt && event.key === "Alt") ||
          (chord.shift && event.key === "Shift") ||
          (chord.meta && event.key === "Meta")));
    const done = this.#justDone;
    if (done && released(parseChord(done.canonical, "other"), done.code, done.key)) this.#justDone = undefined;
    const gesture = this.#gesture;
    if (gesture && !gesture.waiting && this.pendingCommand?.strategy === "hold" && gesture.chord) {
      if (released(gesture.chord, gesture.code, gesture.chord.key)) this.cancel("release");
    }
  }

  // ---- choice

  highlight(index: number): void {
    const pending = this.pendingCommand;
    const gesture = this.#gesture;
    if (!pending || !gesture || pending.strategy !== "choose") return;
    const count = pending.options.length;
    pending.selectedIndex = ((index % count) + count) % count;
    this.#announce(this.#optionMessage(gesture, pending.selectedIndex));
  }

  choose(index: number, event?: KeyboardEvent): void {
    const gesture = this.#gesture;
    const run = gesture?.choices[index];
    if (!gesture || !run || this.pendingCommand?.strategy !== "choose") return;
    this.#clear();
    const context = this.#wyst.commands.context(event ?? gesture.context.event);
    const { ok, label } = run(context);
    if (ok) this.#announce(this.#message(gesture, "done", { label }));
  }

  #optionMessage(gesture: Gesture, index: number): string {
    const options = this.pendingCommand?.options ?? [];
    return this.#message(gesture, "option", { option: options[index], index, count: options.length });
  }

  // ---- completion and cancellation

  #complete(gesture: Gesture, event: KeyboardEvent | undefined): void {
    const entry = gesture.entry!;
    if (this.pendingCommand?.strategy === "hold" && gesture.chord) {
      this.#justDone = { canonical: gesture.canonical, code: gesture.code, key: gesture.chord.key };
    }
    this.#clear();
    const registry = this.#wyst.commands;
    const context = registry.context(event ?? gesture.context.event);
    if (!registry.applies(entry, context)) return;
    if (registry.execute(entry, context).ok) {
      this.#announce(this.#message(gesture, "done", { label: registry.label(entry, context) }));
    }
  }

  #clear(): void {
    this.#gesture?.stop?.();
    this.#gesture = undefined;
    this.pendingCommand = undefined;
  }

  cancel(reason: CancelReason = "api"): void {
    if (reason === "blur") this.#justDone = undefined;
    const gesture = this.#gesture;
    if (!gesture) return;
    const label = this.pendingCommand?.label ?? "";
    this.#clear();
    if (ANNOUNCED_CANCELS.includes(reason)) this.#announce(this.#message(gesture, "cancelled", { label }));
  }

  // ---- messages

  #message(gesture: Gesture, key: MessageKey, args: MessageArgs): string {
    const override = gesture.messages?.[key] ?? this.messages[key];
    if (typeof override === "string") return fill(override, args);
    if (typeof override === "function") {
      try {
        return String(override(args));
      } catch (error) {
        this.#wyst.warn(`commands: message "${key}" failed: ${String(error)}`);
      }
    }
    return DEFAULT_MESSAGES[key](args);
  }

  /** Replaces the announcement; every other one carries a zero-width space, so a repeat is still a change. */
  #announce(text: string): void {
    this.#marked = !this.#marked;
    this.announcement = this.#marked ? text + ZERO_WIDTH_SPACE : text;
  }

  // ---- listeners

  start(): void {
    if (this.#listening || typeof document === "undefined") return;
    const onSelection = () => {
      const start = this.#gesture?.selection;
      const now = this.#wyst.selection.domSelection() ?? document.getSelection();
      if (!start || !now) return;
      const moved =
        now.anchorNode !== start[0] ||
        now.anchorOffset !== start[1] ||
        now.focusNode !== start[2] ||
        now.focusOffset !== start[3];
      if (moved) this.cancel("selection");
    };
    const onMousedown = (event: MouseEvent) => {
      if (!insideUi(event.target)) this.cancel("click");
    };
    const onFocusin = (event: FocusEvent) => {
      const root = this.#wyst.selection.root;
      const target = event.target as Node | null;
      if (root && target && !root.contains(target) && !insideUi(target)) this.cancel("blur");
    };
    const onBlur = () => this.cancel("blur");
    const onKeyup = (event: KeyboardEvent) => this.handleKeyup(event);
    document.addEventListener("selectionchange", onSelection);
    document.addEventListener("mousedown", onMousedown, true);
    document.addEventListener("focusin", onFocusin);
    document.addEventListener("keyup", onKeyup, true);
    window.addEventListener("blur", onBlur);
    this.#listening = () => {
      document.removeEventListener("selectionchange", onSelection);
      document.removeEventListener("mousedown", onMousedown, true);
      document.removeEventListener("focusin", onFocusin);
      document.removeEventListener("keyup", onKeyup, true);
      window.removeEventListener("blur", onBlur);
    };
  }

  stop(): void {
    this.#listening?.();
    this.#listening = undefined;
    this.cancel("api");
  }
}

function insideUi(target: EventTarget | null): boolean {
  const node = target as Node | null;
  const element = node && (node.nodeType === 1 ? (node as Element) : node.parentElement);
  return Boolean(element?.closest("[data-wyst-ui]"));
}

function describeOption(option: ConfirmOption, index: number): OptionDescriptor {
  const id = option.id !== undefined && option.id !== null ? String(option.id) : String(index);
  const label = option.label !== undefined && option.label !== null ? String(option.label) : id;
  const descriptor: OptionDescriptor = { id, label };
  if (typeof option.display === "string") descriptor.display = option.display;
  const group = nonEmpty(option.group);
  if (group) descriptor.group = group;
  const detail = nonEmpty(option.detail);
  if (detail) descriptor.detail = detail;
  return descriptor;
}

function fill(text: string, args: MessageArgs): string {
  const values: Record<string, string> = {
    keys: args.keys ?? "",
    label: args.label ?? args.option?.label ?? "",
    count: String(args.count ?? args.options?.length ?? ""),
    position: args.index !== undefined ? String(args.index + 1) : "",
  };
  return text.replace(/\{(keys|label|count|position)\}/g, (_, name: string) => values[name]!);
}
