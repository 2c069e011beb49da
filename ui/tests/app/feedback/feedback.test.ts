import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import {
  CLOSE_AFTER_SENT_MS,
  FeedbackStore,
  RESET_AFTER_CLOSE_MS,
  type FeedbackPlatform,
} from "../../../src/app/feedback/feedback.svelte";
import type { PreparedImage } from "../../../src/app/feedback/images";
import type { TechInfo } from "../../../src/app/feedback/techInfo";
import { RootStore } from "../../../src/app/root.svelte";

// A loopback stand-in for the feedback endpoint: answers what the test sets, keeps what came.
// Like the endpoint, it lets the page's origin post JSON with the version header.
type Received = { method: string; url: string; headers: IncomingHttpHeaders; body: string };
let server: Server;
let address = "";
let answer = { status: 202, body: "" };
const received: Received[] = [];

beforeAll(async () => {
  server = createServer((request, response) => {
    const cors = {
      "Access-Control-Allow-Origin": request.headers.origin ?? "*",
      "Access-Control-Allow-Methods": "POST",
      "Access-Control-Allow-Headers": "Content-Type, X-Tansel-Client",
    };
    if (request.method === "OPTIONS") {
      response.writeHead(204, cors).end();
      return;
    }
    let body = "";
    request.on("data", (chunk: Buffer) => (body += chunk.toString()));
    request.on("end", () => {
      received.push({ method: request.method ?? "", url: request.url ?? "", headers: request.headers, body });
      response.writeHead(answer.status, { ...cors, "Content-Type": "application/json" });
      response.end(answer.body);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  address = `http://127.0.0.1:${(server.address() as AddressInfo).port}/feedback`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
afterEach(() => {
  received.length = 0;
  answer = { status: 202, body: "" };
  localStorage.clear();
  vi.useRealTimers();
});

const INFO: TechInfo = {
  appVersion: "0.3.3",
  tech: { os: "Linux", locale: "fr-FR", screen: "1920x1080", errors: ["TypeError: boom"] },
};

function prepared(name: string): PreparedImage {
  return { name, type: "image/png", data: "iVBORw0KGgo=", url: "data:image/png;base64,iVBORw0KGgo=" };
}

function store(overrides: Partial<FeedbackPlatform> = {}) {
  const app = new RootStore();
  const platform: FeedbackPlatform = {
    capture: async () => new Blob([new Uint8Array([1])], { type: "image/png" }),
    gather: async () => INFO,
    prepare: async (_, name) => prepared(name),
    address: async () => address,
    post: (to, init) => fetch(to, init),
    ...overrides,
  };
  return { app, feedback: new FeedbackStore(app, platform) };
}

async function opened(overrides: Partial<FeedbackPlatform> = {}) {
  const made = store(overrides);
  await made.feedback.toggle();
  return made;
}

describe("the feedback message", () => {
  it.each([
    [
      "a problem with tech",
      "problem",
      true,
      "  It froze \n",
      "  ana@example.org ",
      { email: "ana@example.org", tech: true },
    ],
    ["a problem without tech", "problem", false, "It froze", "", { tech: false }],
    ["an idea never carries tech", "idea", true, "More colours", "   ", { tech: false }],
    ["a thank you never carries tech", "thanks", true, "Merci", "", { tech: false }],
  ] as const)("%s", async (_, kind, includeTech, message, email, expected) => {
    const { feedback } = await opened();
    feedback.choose(kind);
    feedback.includeTech = includeTech;
    feedback.message = message;
    feedback.email = email;
    const payload = feedback.payload();
    expect(Object.keys(payload)).toEqual([
      "kind",
      "message",
      ...("email" in expected ? ["email"] : []),
      "locale",
      "appVersion",
      ...(expected.tech ? ["tech"] : []),
    ]);
    expect(payload.message).toBe(message.trim());
    if ("email" in expected) expect(payload.email).toBe(expected.email);
    expect(payload.appVersion).toBe("0.3.3");
    if (expected.tech) expect(payload.tech).toEqual(INFO.tech);
  });

  it("says the version is unknown when nothing could be gathered", async () => {
    const { feedback } = await opened({ gather: () => Promise.reject(new Error("no version")) });
    feedback.choose("problem");
    feedback.message = "x";
    expect(feedback.payload()).toEqual({ kind: "problem", message: "x", locale: "en", appVersion: "unknown" });
  });

  it("cannot send spaces only", async () => {
    const { feedback } = await opened();
    feedback.message = "  \n ";
    expect(feedback.canSend).toBe(false);
    await feedback.send();
    expect(received).toEqual([]);
  });
});

describe("sending to the endpoint", () => {
  it("posts the JSON with its headers, then closes after 2.6 s and resets 0.3 s later", async () => {
    const { feedback } = await opened();
    feedback.choose("problem");
    feedback.message = "It froze";
    feedback.toggleCapture();
    await vi.waitFor(() => expect(feedback.image?.source).toBe("capture"));
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await feedback.send();
    expect(feedback.status).toBe("sent");
    expect(received).toHaveLength(1);
    const request = received[0]!;
    expect([request.method, request.url]).toEqual(["POST", "/feedback"]);
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.headers["x-tansel-client"]).toBe("0.3.3");
    const body = JSON.parse(request.body);
    expect(Object.keys(body)).toEqual(["kind", "message", "locale", "appVersion", "tech", "image"]);
    expect(body.image).toEqual({ name: "Tansel.png", type: "image/png", data: "iVBORw0KGgo=" });
    vi.advanceTimersByTime(CLOSE_AFTER_SENT_MS - 1);
    expect(feedback.open).toBe(true);
    vi.advanceTimersByTime(1);
    expect([feedback.open, feedback.status]).toEqual([false, "sent"]);
    vi.advanceTimersByTime(RESET_AFTER_CLOSE_MS);
    expect([feedback.status, feedback.kind, feedback.message, feedback.image]).toEqual(["idle", "idea", "", null]);
  });

  it.each([
    ["200 is not taken as sent", 200, "{}", "failed"],
    ["429", 429, "", "limited"],
    ["a refused address", 400, JSON.stringify({ error: "invalid_email" }), "email"],
    ["another error", 400, JSON.stringify({ error: "too_long" }), "failed"],
    ["a body that is not JSON", 500, "<html>", "failed"],
  ])("%s keeps the text and lets the writer send again", async (_, status, body, trouble) => {
    answer = { status, body };
    const { feedback } = await opened();
    feedback.message = "Hello";
    feedback.email = "ana@example";
    await feedback.send();
    expect([feedback.status, feedback.trouble, feedback.message, feedback.email]).toEqual([
      "idle",
      trouble,
      "Hello",
      "ana@example",
    ]);
    expect(feedback.canSend).toBe(true);
  });

  it("fails when no request can be made", async () => {
    const { feedback } = await opened({ post: () => Promise.reject(new TypeError("Load failed")) });
    feedback.message = "Hello";
    await feedback.send();
    expect([feedback.status, feedback.trouble]).toEqual(["idle", "failed"]);
  });
});

describe("the card's life", () => {
  it("records a failed capture and offers no capture", async () => {
    const { app, feedback } = await opened({
      capture: () => Promise.reject(new Error("capture: the window is not on a screen")),
    });
    expect(feedback.captureAvailable).toBe(false);
    expect(app.errors.recent.at(-1)).toBe("capture: capture: the window is not on a screen");
    feedback.toggleCapture();
    expect(feedback.image).toBeNull();
  });

  it("reopening drops an attached capture but keeps a picked file", async () => {
    const { feedback } = await opened();
    feedback.toggleCapture();
    await vi.waitFor(() => expect(feedback.image?.source).toBe("capture"));
    await feedback.toggle();
    await feedback.toggle();
    expect(feedback.image).toBeNull();
    await feedback.attach(new Blob(["x"], { type: "image/png" }), "mine.png", "file");
    await feedback.toggle();
    await feedback.toggle();
    expect(feedback.image?.name).toBe("mine.png");
  });

  it("a removal before the preparation ends leaves no image, and only the latest attachment wins", async () => {
    const pending: ((image: PreparedImage) => void)[] = [];
    const { feedback } = await opened({ prepare: () => new Promise((resolve) => pending.push(resolve)) });
    const first = feedback.attach(new Blob(["x"]), "big.png", "file");
    feedback.removeImage();
    pending[0]!(prepared("big.png"));
    await first;
    expect(feedback.image).toBeNull();
    const older = feedback.attach(new Blob(["x"]), "older.png", "file");
    const newer = feedback.attach(new Blob(["y"]), "newer.png", "file");
    pending[2]!(prepared("newer.png"));
    pending[1]!(prepared("older.png"));
    await Promise.all([older, newer]);
    expect(feedback.image?.name).toBe("newer.png");
  });

  it("an image that cannot be read shows its trouble and attaches nothing", async () => {
    const { feedback } = await opened({ prepare: () => Promise.reject(new Error("bad")) });
    await feedback.attach(new Blob(["x"]), "x.gif", "file");
    expect([feedback.trouble, feedback.image]).toEqual(["image", null]);
  });

  it("an attached image stays when a problem becomes an idea", async () => {
    const { feedback } = await opened();
    feedback.choose("problem");
    await feedback.attach(new Blob(["x"]), "mine.png", "file");
    feedback.choose("idea");
    feedback.message = "x";
    expect(feedback.payload().image?.name).toBe("mine.png");
  });

  it("reportProblem reopens the card on a problem with the tech on and the failure recorded last", async () => {
    const { app, feedback } = await opened();
    feedback.includeTech = false;
    app.settings.setIncludeTech(false);
    await feedback.reportProblem("the book could not be updated");
    expect([feedback.open, feedback.kind, feedback.includeTech]).toEqual([true, "problem", true]);
    expect(app.errors.recent.at(-1)).toBe("the book could not be updated");
  });

  it("an empty card takes the setting at opening; a card with a message keeps its own choice", async () => {
    const { app, feedback } = store();
    app.settings.setIncludeTech(false);
    await feedback.toggle();
    expect(feedback.includeTech).toBe(false);
    feedback.message = "draft";
    feedback.includeTech = true;
    feedback.close();
    await feedback.toggle();
    expect(feedback.includeTech).toBe(true);
  });
});
