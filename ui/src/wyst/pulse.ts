// The engine's event bus: topics of ":"-joined segments, listeners on wildcard patterns,
// middlewares around each call, and an answer that waits for every listener (or its timeout).

export interface PulseOptions {
  silent: boolean;
  source: unknown;
  timeout: number;
}

export type PulseHandlerArgs<E extends PulseEvent = PulseEvent> = {
  event: E;
  pulse: Pulse<E>;
  listener: PulseListener<E>;
};
export type PulseCallback<E extends PulseEvent = PulseEvent> = (args: PulseHandlerArgs<E>) => unknown;
export type PulseMiddleware<E extends PulseEvent = PulseEvent> = (
  args: PulseHandlerArgs<E>,
  next: () => Promise<void>,
) => unknown;

export interface ListenOptions {
  once?: boolean;
  autodestroy?: { calls?: number; timeout?: number };
}

const DEFAULT_TIMEOUT_MS = 5000;
const PATTERN_CACHE_SIZE = 1000;
const TOPIC = /^[A-Za-z0-9_-]+(?::[A-Za-z0-9_-]+)*$/;
const SEGMENT = "[A-Za-z0-9_-]+";

let eventCounter = 0;

export class PulseEvent<T = unknown> {
  readonly topic: string;
  readonly data: T;
  readonly options: PulseOptions;
  readonly timestamp: number;
  readonly id: string;
  readonly responses: unknown[] = [];
  readonly errors: unknown[] = [];
  readonly #context = new Map<unknown, unknown>();

  constructor(topic: string, data: T, options: Partial<PulseOptions> = {}) {
    this.topic = topic;
    this.data = data;
    this.options = { silent: false, source: undefined, timeout: DEFAULT_TIMEOUT_MS, ...options };
    this.timestamp = Date.now();
    this.id = `${topic}-${this.timestamp}-${++eventCounter}`;
  }

  respond(value: unknown): void {
    if (!this.options.silent) this.responses.push(value);
  }

  error(error: unknown): void {
    if (!this.options.silent) this.errors.push(error);
  }

  set(key: unknown, value: unknown): this {
    this.#context.set(key, value);
    return this;
  }
  get(key: unknown): unknown {
    return this.#context.get(key);
  }
  has(key: unknown): boolean {
    return this.#context.has(key);
  }
  delete(key: unknown): boolean {
    return this.#context.delete(key);
  }
  clearContext(): void {
    this.#context.clear();
  }
}

export interface PulseListener<E extends PulseEvent = PulseEvent> {
  readonly pattern: string;
  readonly callback: PulseCallback<E>;
  calls: number;
  destroy(): void;
}

interface Middleware<E extends PulseEvent> {
  pattern: string;
  run: PulseMiddleware<E>;
}

/** Whether a text is a topic: segments of letters, digits, "_" and "-" joined by ":". */
export function isTopic(topic: unknown): topic is string {
  return typeof topic === "string" && TOPIC.test(topic);
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** Compiles a pattern into an anchored regular expression (see `Pulse.on`). */
export function compilePattern(pattern: string): RegExp {
  if (pattern === "**") return /^.*$/;
  if (pattern === "++") return new RegExp(`^${SEGMENT}(?::${SEGMENT})*$`);
  let source = "^";
  let skipSeparator = false;
  pattern.split(":").forEach((segment, index) => {
    const separator = index > 0 && !skipSeparator ? ":" : "";
    skipSeparator = false;
    if (segment === "*") {
      source += separator + SEGMENT;
    } else if (segment === "**" || segment === "++") {
      const quantifier = segment === "**" ? "*" : "+";
      if (index === 0) {
        source += `(?:${SEGMENT}:)${quantifier}`;
        skipSeparator = true;
      } else {
        source += `(?::${SEGMENT})${quantifier}`;
      }
    } else {
      source += separator + escapeRegExp(segment);
    }
  });
  return new RegExp(source + "$");
}

function isPattern(pattern: unknown): pattern is string {
  return typeof pattern === "string" && isTopic(pattern.replace(/[*+]+/g, "x"));
}

type EventClassOf<E extends PulseEvent> = new (topic: string, data: unknown, options?: Partial<PulseOptions>) => E;

export class Pulse<E extends PulseEvent = PulseEvent> {
  readonly #EventClass: EventClassOf<E>;
  readonly #listeners: PulseListener<E>[] = [];
  readonly #middlewares: Middleware<E>[] = [];
  readonly #patterns = new Map<string, RegExp>();

  constructor(options: { EventClass?: EventClassOf<E> } = {}) {
    const EventClass = options.EventClass ?? (PulseEvent as unknown as EventClassOf<E>);
    if (EventClass !== (PulseEvent as unknown) && !(EventClass.prototype instanceof PulseEvent)) {
      throw new Error("EventClass must extend PulseEvent");
    }
    this.#EventClass = EventClass;
  }

  matches(pattern: string, topic: string): boolean {
    let compiled = this.#patterns.get(pattern);
    if (!compiled) {
      compiled = compilePattern(pattern);
      if (this.#patterns.size >= PATTERN_CACHE_SIZE) {
        const oldest = this.#patterns.keys().next().value;
        if (oldest !== undefined) this.#patterns.delete(oldest);
      }
      this.#patterns.set(pattern, compiled);
    }
    return compiled.test(topic);
  }

  on(pattern: string, callback: PulseCallback<E>, options: ListenOptions = {}): PulseListener<E> {
    if (!isPattern(pattern)) throw new Error(`Invalid pattern: ${pattern}`);
    let timer: ReturnType<typeof setTimeout> | undefined;
    const listeners = this.#listeners;
    const listener: PulseListener<E> = {
      pattern,
      callback,
      calls: 0,
      destroy() {
        if (timer !== undefined) clearTimeout(timer);
        const at = listeners.indexOf(listener);
        if (at >= 0) listeners.splice(at, 1);
      },
    };
    const maxCalls = options.once ? 1 : options.autodestroy?.calls;
    if (maxCalls !== undefined) {
      const original = callback;
      (listener as { callback: PulseCallback<E> }).callback = (args) => {
        if (++listener.calls >= maxCalls) listener.destroy();
        return original(args);
      };
    }
    if (options.autodestroy?.timeout !== undefined) {
      timer = setTimeout(() => listener.destroy(), options.autodestroy.timeout);
    }
    listeners.push(listener);
    return listener;
  }

  once(pattern: string, callback: PulseCallback<E>, options: ListenOptions = {}): PulseListener<E> {
    return this.on(pattern, callback, { ...options, once: true });
  }

  use(pattern: string, run: PulseMiddleware<E>): { destroy(): void } {
    if (!isPattern(pattern)) throw new Error(`Invalid pattern: ${pattern}`);
    const middleware = { pattern, run };
    const middlewares = this.#middlewares;
    middlewares.push(middleware);
    let destroyed = false;
    return {
      destroy() {
        if (destroyed) throw new Error("Middleware already destroyed");
        destroyed = true;
        middlewares.splice(middlewares.indexOf(middleware), 1);
      },
    };
  }

  async emit(topic: string, data?: unknown, options: Partial<PulseOptions> = {}): Promise<E> {
    if (!isTopic(topic)) throw new Error(`Invalid topic: ${topic}`);
    const event = new this.#EventClass(topic, data, options);
    const timeout = event.options.timeout ?? DEFAULT_TIMEOUT_MS;
    const targets = this.#listeners.filter((listener) => this.matches(listener.pattern, topic));
    const middlewares = this.#middlewares.filter((middleware) => this.matches(middleware.pattern, topic));
    await Promise.all(targets.map((listener) => this.#call(event, listener, middlewares, timeout)));
    return event;
  }

  async #call(event: E, listener: PulseListener<E>, middlewares: Middleware<E>[], timeout: number): Promise<void> {
    const args: PulseHandlerArgs<E> = { event, pulse: this, listener };
    // A listener that answers after its timeout no longer changes the event.
    let expired = false;
    const run = async (at: number): Promise<void> => {
      const middleware = middlewares[at];
      if (middleware) {
        await middleware.run(args, () => run(at + 1));
        return;
      }
      const result = await listener.callback(args);
      if (result !== undefined && !expired) event.respond(result);
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    const expiry = new Promise<void>((resolve) => {
      timer = setTimeout(() => {
        expired = true;
        event.error(new Error(`Listener timed out after ${timeout}ms for topic: ${event.topic}`));
        resolve();
      }, timeout);
    });
    const settled = run(0).catch((error: unknown) => {
      if (!expired) event.error(error);
    });
    await Promise.race([settled, expiry]);
    clearTimeout(timer);
  }

  off(pattern: string): void {
    for (const listener of this.#listeners.filter((candidate) => candidate.pattern === pattern)) {
      listener.destroy();
    }
  }

  removeAllListeners(): void {
    for (const listener of [...this.#listeners]) listener.destroy();
  }

  clearPatternCache(): void {
    this.#patterns.clear();
  }
}
