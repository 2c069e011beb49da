// The assistant store: what the writer lets an AI assistant see (on or off, the rights, the
// books), the running endpoint's connection info, the last client that announced itself, the
// call log, and the answering of every request the endpoint relays to the window.
import { backend as defaultBackend, type Backend } from "../../backend/backend";
import type { LibraryEntry, McpConnectionInfo } from "../../backend/records";
import { bookWords, readMeta, withReadableBook } from "../../book";
import { texts } from "../../i18n/texts";
import type { Wyst } from "../../wyst";
import { fullPreset } from "../../wyst/presets";
import type { McpMember } from "../members";
import { sortJournal } from "../openBook/journalEntries";
import type { RootStore } from "../root.svelte";
import { writeStored } from "../storage";
import { systemOffsetAt } from "../writing/recorder";
import { openBookJournals } from "../writing/session.svelte";
import { legacyWritingDays, readLegacyCounts, summarizeWriting } from "../writing/statistics";
import { GENERIC_REFUSAL, ToolError, checkArguments, isObject, toolResult, type ToolResult } from "./answers";
import type { BookView, BookWriting } from "./places";
import {
  DEFAULT_RIGHTS,
  LOG_KEY,
  LOG_LIMIT,
  readLog,
  readSettings,
  writeLog,
  writeSettings,
  type McpLogEntry,
  type Rights,
} from "./settings";
import { RIGHTS, TOOLS, type Right, type Tool, type ToolContext } from "./tools";

/** A request as `mcp://request` carries it. */
export interface McpRequest {
  readonly id: number;
  readonly kind: string;
  readonly name?: unknown;
  readonly arguments?: unknown;
  readonly client?: unknown;
}

export interface McpClientNotice {
  readonly name: string;
  readonly at: string;
}

const NO_WRITING: BookWriting = { writingDays: 0, days: [], perDay: {} };

const asText = (value: unknown, absent: string): string =>
  value === undefined || value === null ? absent : String(value);
const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

export class McpStore implements McpMember {
  enabled = $state(false);
  rights = $state.raw<Rights>({ ...DEFAULT_RIGHTS });
  books = $state.raw<string[]>([]);
  log = $state.raw<McpLogEntry[]>([]);
  info = $state.raw<McpConnectionInfo | null>(null);
  client = $state.raw<McpClientNotice | null>(null);
  /** Why the endpoint did not start the last time it was asked to; null once it runs or is off. */
  failure = $state<string | null>(null);
  // The endpoint's commands go one after the other, so quick clicks end as the writer chose.
  #commands: Promise<unknown> = Promise.resolve();

  constructor(
    readonly app: RootStore,
    readonly backend: Backend = defaultBackend,
  ) {}

  async start(): Promise<void> {
    const settings = readSettings();
    this.enabled = settings.enabled;
    this.rights = settings.rights;
    this.books = settings.books;
    this.log = readLog();
    this.backend.onMcpRequest((payload) => void this.handle(payload as McpRequest));
    this.backend.onMcpClient((payload) => {
      const name = isObject(payload) ? payload.client : undefined;
      this.client = { name: asText(name, "unknown"), at: new Date().toISOString() };
    });
    if (this.enabled) await this.#startEndpoint();
  }

  // ---- the writer's choices ------------------------------------------------------------

  async setEnabled(on: boolean): Promise<void> {
    this.enabled = on;
    this.#save();
    if (on) {
      await this.#startEndpoint();
      return;
    }
    this.failure = null;
    await this.#command(() => this.backend.mcpStop());
    this.info = null;
    this.client = null;
  }

  setRight(right: string, granted: boolean): void {
    if (!(RIGHTS as readonly string[]).includes(right)) return;
    this.rights = { ...this.rights, [right as Right]: granted };
    this.#save();
  }

  setBookVisible(id: string, visible: boolean): void {
    if (visible) {
      if (!this.books.includes(id)) this.books = [...this.books, id];
    } else {
      this.books = this.books.filter((book) => book !== id);
    }
    this.#save();
  }

  async regenerateToken(): Promise<void> {
    this.info = await this.#command(() => this.backend.mcpRegenerateToken());
  }

  clearLog(): void {
    this.log = [];
    writeStored(LOG_KEY, "[]");
  }

  appendLog(client: string, tool: string, text: string): void {
    this.log = [...this.log, { at: new Date().toISOString(), client, tool, text }].slice(-LOG_LIMIT);
    writeLog(this.log);
  }

  /** The library's books the writer ticked that are there and readable, in the library's order. */
  visibleEntries(): LibraryEntry[] {
    return this.app.library.books.filter((entry) => this.books.includes(entry.id) && !entry.missing && !entry.tooNew);
  }

  grantedTools(): Tool[] {
    return TOOLS.filter((tool) => tool.right === null || this.rights[tool.right]);
  }

  // ---- answering the assistant -----------------------------------------------------------

  /** Answers one relayed request with exactly one `mcp_respond`. */
  async handle(request: McpRequest): Promise<void> {
    let result: unknown;
    try {
      result =
        request.kind === "list"
          ? {
              tools: this.grantedTools().map(({ name, description, inputSchema }) => ({
                name,
                description,
                inputSchema,
              })),
            }
          : await this.callTool(request);
    } catch (error) {
      console.error("mcp:", error);
      result = toolResult(GENERIC_REFUSAL, true);
    }
    await this.backend.mcpRespond(request.id, result);
  }

  async callTool(request: McpRequest): Promise<ToolResult> {
    const client = asText(request.client, "unknown");
    const name = asText(request.name, "");
    const args = request.arguments ?? {};
    // The grants and the books are those of the moment the request came.
    const tool = this.grantedTools().find((granted) => granted.name === name);
    if (!tool) {
      this.appendLog(client, name, texts.mcp.log.unknownTool(name));
      return toolResult(`Unknown tool: ${name}`, true);
    }
    const context: ToolContext = {
      goalsOn: this.app.features.on("goals"),
      visible: this.visibleEntries(),
      liveWords: (id) => {
        const open = this.app.library.open;
        return open?.id === id && open.engine ? bookWords(open.engine) : undefined;
      },
    };
    const bookId = isObject(args) ? args.book : undefined;
    const entry = tool.needsBook ? context.visible.find((visible) => visible.id === bookId) : undefined;
    if (tool.needsBook && !entry) {
      this.appendLog(client, name, texts.mcp.log.noBook);
      return toolResult("No such book.", true);
    }
    try {
      checkArguments(tool.inputSchema, args);
      const answer = (book: BookView | null) => ({ text: tool.run(book, args, context), line: tool.log(book, args) });
      const { text, line } = entry ? await this.withBook(entry, answer) : answer(null);
      this.appendLog(client, name, line);
      return toolResult(text);
    } catch (error) {
      if (!(error instanceof ToolError)) throw error;
      this.appendLog(client, name, texts.mcp.log.failed);
      return toolResult(error.message, true);
    }
  }

  /** Runs the step on the book: the open one live, any other read for this call and never written. */
  withBook<T>(entry: LibraryEntry, step: (book: BookView) => T | Promise<T>): Promise<T> {
    return withReadableBook(entry, step, {
      openBook: () => {
        const open = this.app.library.open;
        if (!open?.engine || !open.regionTypes) return undefined;
        return {
          id: open.id,
          title: open.title,
          editor: open.engine,
          regionTypes: open.regionTypes,
          writing: open.session?.summary ?? NO_WRITING,
          words: bookWords(open.engine),
        };
      },
      readSnapshot: (id) => this.backend.readBook(id),
      readJournal: async (id) => sortJournal(await this.backend.journalRead(id)).readable,
      writingOf: (id, engine) => this.#writingOf(id, engine),
      editor: { preset: fullPreset },
    });
  }

  // ---- inside --------------------------------------------------------------------------

  /** The writer's own days on a closed book: their journals and the book's older day totals. */
  async #writingOf(id: string, engine: Wyst): Promise<BookWriting> {
    const journals = await openBookJournals({ calls: this.backend, identity: this.app.identity }, id);
    const now = Date.now();
    return summarizeWriting({
      journals: journals?.lists ?? [[]],
      legacy: legacyWritingDays(readLegacyCounts(readMeta(engine.doc, "stats"))),
      now,
      offset: systemOffsetAt(now),
    });
  }

  async #startEndpoint(): Promise<void> {
    try {
      this.info = await this.#command(() => this.backend.mcpStart());
      this.failure = null;
    } catch (error) {
      this.failure = errorText(error);
      throw error;
    }
  }

  #command<T>(send: () => Promise<T>): Promise<T> {
    const answer = this.#commands.then(send, send);
    this.#commands = answer.catch(() => undefined);
    return answer;
  }

  #save(): void {
    writeSettings({ enabled: this.enabled, rights: this.rights, books: this.books });
  }
}
