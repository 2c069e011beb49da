import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

/** One command call as the back end received it. */
export type Received = { command: string; headers: Record<string, string | string[] | undefined>; body: Uint8Array };
export type Answer = { status?: number; body?: string | Uint8Array; headers?: Record<string, string> };

/**
 * A stand-in back end on loopback HTTP: records every call and answers each command from a
 * table (JSON `null` for a command without an answer).
 */
export class LoopbackBackend {
  readonly received: Received[] = [];
  answers = new Map<string, Answer>();
  private server: Server | undefined;

  async start(): Promise<string> {
    this.server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (chunk: Buffer) => chunks.push(chunk));
      req.on("end", () => {
        const command = (req.url ?? "").replace(/^\/ipc\//, "");
        this.received.push({ command, headers: req.headers, body: new Uint8Array(Buffer.concat(chunks)) });
        const answer = this.answers.get(command) ?? {};
        res.writeHead(answer.status ?? 200, answer.headers);
        res.end(answer.body ?? "null");
      });
    });
    await new Promise<void>((resolve) => this.server?.listen(0, "127.0.0.1", resolve));
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}/`;
  }

  stop(): Promise<void> {
    return new Promise((resolve) => this.server?.close(() => resolve()));
  }

  last(): Received {
    const call = this.received.at(-1);
    if (!call) throw new Error("no call was received");
    return call;
  }

  lastJson(): unknown {
    return JSON.parse(new TextDecoder().decode(this.last().body));
  }
}
