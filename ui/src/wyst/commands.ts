// The command registry: commands registered under their extension's name, bound to key chords,
// resolved from key presses (scoped commands first, a choice when several apply) and run with a
// context built for each press or invocation.
import type { EditorBlock } from "./block.svelte";
import {
  chordOfEvent,
  chordText,
  detectPlatform,
  displayChord,
  isReserved,
  parseChord,
  type Platform,
} from "./keys/chords";
import type { ConfirmRecord } from "./keys/confirm.svelte";
import { isTopic } from "./pulse";
import type { EditorSelection } from "./selection.svelte";
import type { Wyst } from "./wyst.svelte";

/** What a command sees when it runs: the engine, the key press, the caret's block and more. */
export interface CommandContext {
  wyst: Wyst;
  event: KeyboardEvent | undefined;
  block: EditorBlock | undefined;
  selection: EditorSelection;
  isCollapsed: boolean;
  ancestors: string[];
  inRoot: boolean;
  [key: string]: unknown;
}

export interface CommandDefinition {
  label?: string | ((context: CommandContext) => unknown);
  keys?: string[];
  scope?: string;
  when?: (context: CommandContext) => unknown;
  confirm?: ConfirmRecord;
  /** Answering false means that it did not handle the key press. */
  run: (wyst: Wyst, context: CommandContext, args?: unknown) => unknown;
}

/** What the engine hands a base command: the block it acts on, and more for the command. */
export interface BaseArgs {
  block?: EditorBlock;
  [key: string]: unknown;
}

export type CommandContextProvider = (
  wyst: Wyst,
  context: CommandContext,
) => Record<string, unknown> | undefined | void;

export interface CommandEntry {
  readonly id: string;
  readonly definition: CommandDefinition;
  readonly extension: string;
  readonly scope: string | undefined;
  /** The chord texts actually bound. */
  keys: string[];
  readonly order: number;
}

export interface CommandDescriptor {
  id: string;
  label: string;
  keys: string[];
  display: string[];
  scope: string | undefined;
  extension: string;
  available: boolean;
  confirm: ConfirmRecord | undefined;
}

/** The seam the confirmation controller offers the registry. */
export interface CommandGestures {
  readonly busy: boolean;
  begin(entry: CommandEntry, context: CommandContext, event: KeyboardEvent): boolean;
  beginTie(entries: CommandEntry[], context: CommandContext, event: KeyboardEvent): boolean;
  offer(id: string, context?: CommandContext): boolean;
  handleKeydown(event: KeyboardEvent): boolean;
  cancel(reason?: string): void;
}

const CONTEXT_KEYS = new Set(["wyst", "event", "block", "selection", "isCollapsed", "ancestors", "inRoot"]);
const STRATEGIES: readonly unknown[] = ["hold", "invite", "choose"];
const COMPOSITION_KEY_CODE = 229;

export class CommandRegistry {
  readonly keymap: Record<string, unknown>;
  readonly platform: Platform;
  readonly #wyst: Wyst;
  readonly #entries = new Map<string, CommandEntry>();
  readonly #byChord = new Map<string, CommandEntry[]>();
  readonly #providers: { provider: CommandContextProvider; extension: string }[] = [];
  readonly #ambiguities = new Set<string>();
  /** The base keymap: the lowest tier, run by the engine's own input and keys, never listed. */
  readonly #base = new Map<string, CommandEntry>();
  /** Input type to the base command it runs. */
  #inputs: Readonly<Record<string, string>> = {};

  constructor(wyst: Wyst, options: { keymap?: Record<string, unknown>; platform?: Platform }) {
    this.#wyst = wyst;
    this.keymap = options.keymap ?? {};
    this.platform = options.platform === "mac" || options.platform === "other" ? options.platform : detectPlatform();
  }

  /** Adds a command and binds its keys; answers the entry, or none when it was refused. */
  register(id: string, definition: CommandDefinition, extension: string): CommandEntry | undefined {
    const warn = (message: string) => this.#wyst.warn(`commands: ${message}`);
    if (typeof definition?.run !== "function") {
      warn(`"${id}" (${extension}) has no run(): ignored`);
      return undefined;
    }
    if (this.#entries.has(id)) {
      warn(`duplicate id "${id}" (${extension}): the first declaration is kept`);
      return undefined;
    }
    if (typeof definition.label !== "string" && typeof definition.label !== "function") {
      warn(`"${id}" has no label (string or function)`);
    }
    const scope = typeof definition.scope === "string" ? definition.scope : undefined;
    const entry: CommandEntry = { id, definition, extension, scope, keys: [], order: this.#entries.size };
    this.#entries.set(id, entry);
    this.#subscribe(entry);

    let keys = definition.keys;
    if (Object.hasOwn(this.keymap, id)) {
      const mapped = this.keymap[id];
      if (Array.isArray(mapped)) keys = mapped;
      else warn(`keymap["${id}"] must be an array of chords: ignored`);
    }
    keys = Array.isArray(keys) ? keys : [];
    const confirm = definition.confirm;
    if (confirm && keys.length > 0 && !confirmable(confirm)) {
      warn(
        `"${id}": unknown \`confirm\` strategy ${JSON.stringify(confirm.strategy)} (or \`choose\` without \`options\`): its keys are not bound; it still runs through wyst.exec("${id}")`,
      );
      return entry;
    }
    for (const key of keys) this.#bind(entry, key, warn);
    return entry;
  }

  #bind(entry: CommandEntry, key: unknown, warn: (message: string) => void): void {
    const { id } = entry;
    const chord = parseChord(key, this.platform);
    if (!chord) {
      warn(`"${id}": invalid chord ${JSON.stringify(key)}: ignored`);
      return;
    }
    const canonical = chordText(chord);
    if (isReserved(canonical, this.platform)) {
      warn(`"${id}": chord "${key}" is reserved by the browser / OS: ignored`);
      return;
    }
    if (!chord.ctrl && !chord.alt && !chord.meta && typeof entry.definition.when !== "function") {
      warn(
        `"${id}": chord "${key}" has no modifier and the command has no \`when\`: ignored (it would swallow the key everywhere)`,
      );
      return;
    }
    let bound = this.#byChord.get(canonical);
    if (!bound) this.#byChord.set(canonical, (bound = []));
    const other = bound.find((candidate) => candidate.scope === entry.scope);
    if (other) {
      warn(
        `"${id}" and "${other.id}" both bind "${key}" with the same scope (${entry.scope ?? "none"}): ambiguous, the first registered wins unless their \`when\` differ`,
      );
    }
    bound.push(entry);
    entry.keys.push(key as string);
  }

  /**
   * Registers the base keymap's editing commands (keys/base.ts) below every extension's: they
   * run only when the engine's input or key chain asks for them by name, and a command of the
   * caret block's type bound to the same key takes their place.
   */
  registerBase(
    definitions: Readonly<Record<string, CommandDefinition>>,
    inputs: Readonly<Record<string, string>>,
    extension: string,
  ): void {
    this.#inputs = inputs;
    for (const [id, definition] of Object.entries(definitions)) {
      const chords = (definition.keys ?? [])
        .map((key) => parseChord(key, this.platform))
        .filter((chord) => chord !== undefined);
      const keys = chords.map((chord) => chordText(chord));
      this.#base.set(id, { id, definition, extension, scope: undefined, keys, order: this.#base.size });
    }
  }

  /** Whether an input type names a base command. */
  hasInput(inputType: string): boolean {
    return Object.hasOwn(this.#inputs, inputType);
  }

  /** Runs the base command of an input type. */
  runInput(inputType: string, args: BaseArgs): boolean {
    const id = this.#inputs[inputType];
    return id !== undefined && this.runBase(id, args);
  }

  /**
   * Runs a base command, or a command bound to its key that applies (those of the block's type
   * first, as a key press finds them); answers whether it handled the input. Input that came
   * without a key press (a virtual keyboard, dictation) so takes the road of the key's commands,
   * but for those that wait for a confirming gesture of the key.
   */
  runBase(id: string, args?: BaseArgs, event?: KeyboardEvent): boolean {
    const entry = this.#base.get(id);
    if (!entry) {
      this.#wyst.warn(`commands.runBase: unknown command "${id}"`);
      return false;
    }
    const type = (args?.block ?? this.#wyst.selection.anchorBlock)?.type;
    const preferred = (other: CommandEntry) => (type !== undefined && other.scope === type ? 0 : 1);
    const overrides = entry.keys
      .flatMap((key) => this.#byChord.get(key) ?? [])
      .filter((other) => !other.definition.confirm && (other.scope === undefined || other.scope === type))
      .sort((a, b) => preferred(a) - preferred(b) || a.order - b.order);
    if (overrides.length > 0) {
      const context = this.context(event);
      for (const override of overrides) {
        if (!this.applies(override, context)) continue;
        const { ok, result } = this.execute(override, context, args);
        if (ok && result !== false) return true;
      }
    }
    // The base commands read none of the keys that the extensions' context providers add.
    const { ok, result } = this.execute(entry, this.#ownContext(event), args);
    return ok && result !== false;
  }

  /** Every command answers on the engine's bus under its id: `exec(id, args)` runs it. */
  #subscribe(entry: CommandEntry): void {
    if (!isTopic(entry.id)) return;
    const listener = this.#wyst.pulse.on(entry.id, ({ event }) => this.invoke(entry, event.data));
    this.#wyst.track(() => listener.destroy());
  }

  addContextProvider(provider: CommandContextProvider, extension: string): void {
    this.#providers.push({ provider, extension });
  }

  /** Writes a debug warning for each keymap entry that names no command. */
  checkKeymap(): void {
    for (const id of Object.keys(this.keymap)) {
      if (!this.#entries.has(id)) this.#wyst.warn(`commands: keymap["${id}"] names no registered command`);
    }
  }

  /** The seven keys of every context, which no provider may override. */
  #ownContext(event?: KeyboardEvent): CommandContext {
    const wyst = this.#wyst;
    const selection = wyst.selection;
    const block = selection.anchorBlock;
    return {
      wyst,
      event,
      block,
      selection,
      isCollapsed: selection.isCollapsed,
      ancestors: block ? block.parents.map((parent) => parent.type) : [],
      inRoot: Boolean(block && !block.parent),
    };
  }

  /** The context of a key press (or of an invocation, without an event). */
  context(event?: KeyboardEvent): CommandContext {
    const wyst = this.#wyst;
    const context = this.#ownContext(event);
    for (const { provider, extension } of this.#providers) {
      try {
        const extra = provider(wyst, context);
        for (const [key, value] of Object.entries(extra ?? {})) if (!CONTEXT_KEYS.has(key)) context[key] = value;
      } catch (error) {
        wyst.warn(`commands: commandContext of "${extension}" failed: ${String(error)}`);
      }
    }
    return context;
  }

  /** Whether the entry's `when` allows it now (false when it throws). */
  applies(entry: CommandEntry, context: CommandContext): boolean {
    const when = entry.definition.when;
    if (typeof when !== "function") return true;
    try {
      return Boolean(when(context));
    } catch (error) {
      this.#wyst.warn(`commands: when() of "${entry.id}" failed: ${String(error)}`);
      return false;
    }
  }

  /** Runs the entry; a thrown error or a rejected promise goes to the engine's error sink. */
  execute(entry: CommandEntry, context: CommandContext, args?: unknown): { ok: boolean; result?: unknown } {
    const report = (error: unknown) => this.#wyst.errors(error, `command "${entry.id}"`);
    try {
      const result = entry.definition.run(this.#wyst, context, args);
      if (result instanceof Promise) result.catch(report);
      return { ok: true, result };
    } catch (error) {
      report(error);
      return { ok: false };
    }
  }

  /** Resolves a key press into a command; answers whether it handled it. */
  handleKeydown(event: KeyboardEvent): boolean {
    const wyst = this.#wyst;
    if (wyst.readonly || wyst.composing || event.isComposing || event.keyCode === COMPOSITION_KEY_CODE) return false;
    const gestures = wyst.commandConfirm;
    if (gestures.busy) {
      if (event.defaultPrevented) gestures.cancel("key");
      else if (gestures.handleKeydown(event)) return true;
    }
    if (this.#byChord.size === 0 || event.defaultPrevented) return false;
    const chord = chordOfEvent(event);
    const canonical = chord && chordText(chord);
    const bound = canonical ? this.#byChord.get(canonical) : undefined;
    if (!bound) return false;

    const context = this.context(event);
    const type = context.block?.type;
    const preferred = (entry: CommandEntry) => (type !== undefined && entry.scope === type ? 0 : 1);
    const candidates = bound
      .filter((entry) => this.applies(entry, context))
      .sort((a, b) => preferred(a) - preferred(b) || a.order - b.order);
    const tied = candidates.filter((entry) => preferred(entry) === preferred(candidates[0]!));
    if (tied.length > 1) {
      const ids = tied.map((entry) => entry.id).join(", ");
      if (!this.#ambiguities.has(`${canonical} ${ids}`)) {
        this.#ambiguities.add(`${canonical} ${ids}`);
        wyst.warn(`commands: ambiguous key ${canonical}: ${ids} all apply here; the user is asked to choose`);
      }
      if (gestures.beginTie(tied, context, event)) return true;
    }
    for (const entry of candidates) {
      if (entry.definition.confirm) {
        if (gestures.begin(entry, context, event)) return true;
        continue;
      }
      const { ok, result } = this.execute(entry, context);
      if (ok && result === false) continue;
      event.preventDefault();
      return true;
    }
    return false;
  }

  /** Runs the command with a fresh context and the arguments, unless the engine is read-only. */
  invoke(entry: CommandEntry, args?: unknown): unknown {
    if (this.#wyst.readonly) return undefined;
    return this.execute(entry, this.context(), args).result;
  }

  /** Publishes the command on the engine's bus. */
  run(id: string, args?: unknown): Promise<unknown> | undefined {
    if (!this.#entries.has(id)) {
      this.#wyst.warn(`commands.run: unknown command "${id}"`);
      return undefined;
    }
    return this.#wyst.exec(id, args);
  }

  /** Runs the command now if it applies (a confirmed command opens its gesture); answers whether it did. */
  offer(id: string, context?: CommandContext): boolean {
    const wyst = this.#wyst;
    if (wyst.readonly) return false;
    const entry = this.#entries.get(id);
    if (!entry) {
      wyst.warn(`commands.offer: unknown command "${id}"`);
      return false;
    }
    if (entry.definition.confirm) return wyst.commandConfirm.offer(id, context);
    const at = context ?? this.context();
    if (!this.applies(entry, at)) return false;
    const { ok, result } = this.execute(entry, at);
    return ok && result !== false;
  }

  entry(id: string): CommandEntry | undefined {
    return this.#entries.get(id);
  }

  /** The label shown to the writer: the text, the label function's answer, else the id. */
  label(entry: CommandEntry, context: CommandContext): string {
    const label = entry.definition.label;
    if (typeof label === "string") return label;
    if (typeof label !== "function") return entry.id;
    try {
      return String(label(context));
    } catch (error) {
      this.#wyst.warn(`commands: label of "${entry.id}" failed: ${String(error)}`);
      return entry.id;
    }
  }

  display(chord: string): string {
    return displayChord(chord, this.platform);
  }

  #describe(entry: CommandEntry, context: CommandContext): CommandDescriptor {
    return {
      id: entry.id,
      label: this.label(entry, context),
      keys: [...entry.keys],
      display: entry.keys.map((key) => this.display(key)),
      scope: entry.scope,
      extension: entry.extension,
      available: this.applies(entry, context),
      confirm: entry.definition.confirm,
    };
  }

  list(context: CommandContext = this.context()): CommandDescriptor[] {
    return [...this.#entries.values()].map((entry) => this.#describe(entry, context));
  }

  get(id: string, context: CommandContext = this.context()): CommandDescriptor | undefined {
    const entry = this.#entries.get(id);
    return entry && this.#describe(entry, context);
  }

  has(id: string): boolean {
    return this.#entries.has(id);
  }
}

function confirmable(confirm: ConfirmRecord): boolean {
  if (!STRATEGIES.includes(confirm.strategy)) return false;
  return confirm.strategy !== "choose" || Array.isArray(confirm.options) || typeof confirm.options === "function";
}
