// The command registry: key-bound commands registered under their extension's name.
import type { Wyst } from "./wyst.svelte";

export interface CommandDefinition {
  label?: string;
  keys?: string[];
  scope?: string;
  when?: (wyst: Wyst, context: Record<string, unknown>) => boolean;
  run: (wyst: Wyst, context: Record<string, unknown>) => unknown;
}

export type CommandContextProvider = (wyst: Wyst, context: Record<string, unknown>) => Record<string, unknown>;

export interface RegisteredCommand extends CommandDefinition {
  id: string;
  owner: string;
}

export class CommandRegistry {
  readonly keymap: Record<string, string[]>;
  readonly platform: "mac" | "other";
  readonly #commands = new Map<string, RegisteredCommand>();
  readonly #contextProviders: CommandContextProvider[] = [];
  readonly #wyst: Wyst;

  constructor(wyst: Wyst, options: { keymap?: Record<string, string[]>; platform?: "mac" | "other" }) {
    this.#wyst = wyst;
    this.keymap = options.keymap ?? {};
    this.platform = options.platform ?? detectPlatform();
  }

  register(owner: string, commands: Record<string, CommandDefinition>): void {
    for (const [id, command] of Object.entries(commands)) {
      if (typeof command?.run !== "function") {
        this.#wyst.warn(`commands: "${id}" (${owner}) has no run(): ignored`);
        continue;
      }
      if (this.#commands.has(id)) {
        this.#wyst.warn(`commands: duplicate id "${id}" (${owner}): the first declaration is kept`);
        continue;
      }
      this.#commands.set(id, { ...command, id, owner });
    }
  }

  addContextProvider(provider: CommandContextProvider): void {
    this.#contextProviders.push(provider);
  }

  get(id: string): RegisteredCommand | undefined {
    return this.#commands.get(id);
  }

  has(id: string): boolean {
    return this.#commands.has(id);
  }

  /** Writes a debug warning for each keymap entry that names no command. */
  checkKeymap(): void {
    for (const id of Object.keys(this.keymap)) {
      if (!this.#commands.has(id)) this.#wyst.warn(`commands: keymap["${id}"] names no registered command`);
    }
  }
}

function detectPlatform(): "mac" | "other" {
  return typeof navigator !== "undefined" && /Mac|iPhone|iPad/.test(navigator.platform) ? "mac" : "other";
}
