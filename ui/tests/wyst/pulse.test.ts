import { afterEach, describe, expect, it, vi } from "vitest";
import { Pulse, PulseEvent } from "../../src/wyst";

describe("event bus patterns", () => {
  const cases: [pattern: string, topic: string, matches: boolean][] = [
    ["block:*", "block:move-up", true],
    ["block:*", "block:move:up", false],
    ["block:*", "block", false],
    ["block:**", "block", true],
    ["block:**", "block:move", true],
    ["block:**", "block:move:up:fast", true],
    ["**", "anything:at:all", true],
    ["**:end", "end", true],
    ["**:end", "a:b:end", true],
    ["**:end", "a:b:ends", false],
    ["a:**:z", "a:z", true],
    ["a:**:z", "a:b:c:z", true],
    ["++", "one", true],
    ["++", "one:two", true],
    ["++:end", "end", false],
    ["++:end", "a:end", true],
    ["a:++", "a", false],
    ["a:++", "a:b:c", true],
    ["a:++:z", "a:z", false],
    ["a:++:z", "a:b:z", true],
    ["*:b", "a:b", true],
    ["heading:1", "heading:1", true],
    ["heading:1", "heading:12", false],
  ];
  it.each(cases)("%s on %s → %s", (pattern, topic, matches) => {
    expect(new Pulse().matches(pattern, topic)).toBe(matches);
  });

  it.each(["", "a::b", "a:", "bad topic", "a.b"])("refuses the topic %j", async (topic) => {
    await expect(new Pulse().emit(topic)).rejects.toThrow(`Invalid topic: ${topic}`);
  });

  it.each(["", "a::*", "a b:*"])("refuses the pattern %j", (pattern) => {
    expect(() => new Pulse().on(pattern, () => {})).toThrow(`Invalid pattern: ${pattern}`);
  });
});

describe("event bus emitting", () => {
  afterEach(() => vi.useRealTimers());

  it("answers at once with no responses when nothing listens", async () => {
    const event = await new Pulse().emit("nobody:here", 1);
    expect(event.responses).toEqual([]);
    expect(event.errors).toEqual([]);
    expect(event.id).toMatch(/^nobody:here-\d+-\d+$/);
  });

  it("collects responses and errors from sync and async listeners without throwing", async () => {
    const pulse = new Pulse();
    pulse.on("a:*", ({ event }) => `sync ${String(event.data)}`);
    pulse.on("a:b", async () => "async");
    pulse.on("a:b", () => undefined);
    pulse.on("**", () => {
      throw new Error("boom");
    });
    pulse.on("a:b", () => Promise.reject(new Error("late boom")));
    const event = await pulse.emit("a:b", 7);
    expect(event.responses).toEqual(["sync 7", "async"]);
    expect(event.errors.map((error) => (error as Error).message)).toEqual(["boom", "late boom"]);
  });

  it("drops responses and errors of a silent event", async () => {
    const pulse = new Pulse();
    pulse.on("x", () => 1);
    pulse.on("x", () => {
      throw new Error("no");
    });
    const event = await pulse.emit("x", undefined, { silent: true });
    expect([event.responses, event.errors]).toEqual([[], []]);
  });

  it("times a stuck listener out after 5000 ms without holding the others back", async () => {
    vi.useFakeTimers();
    const pulse = new Pulse();
    pulse.on("slow", () => new Promise(() => {}));
    pulse.on("slow", () => "quick");
    const answer = pulse.emit("slow");
    let done = false;
    void answer.then(() => (done = true));
    await vi.advanceTimersByTimeAsync(4999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const event = await answer;
    expect(event.responses).toEqual(["quick"]);
    expect(event.errors.map((error) => (error as Error).message)).toEqual([
      "Listener timed out after 5000ms for topic: slow",
    ]);
  });

  it("honours a per-emit timeout and ignores an answer that comes after it", async () => {
    vi.useFakeTimers();
    const pulse = new Pulse();
    pulse.on("t", () => new Promise((resolve) => setTimeout(() => resolve("too late"), 50)));
    const answer = pulse.emit("t", undefined, { timeout: 10 });
    await vi.advanceTimersByTimeAsync(100);
    const event = await answer;
    expect(event.responses).toEqual([]);
    expect(event.errors).toHaveLength(1);
  });

  it("runs middlewares in order around each listener and collects their errors", async () => {
    const pulse = new Pulse();
    const trace: string[] = [];
    pulse.use("m:*", async (_args, next) => {
      trace.push("outer in");
      await next();
      trace.push("outer out");
    });
    pulse.use("m:*", async (_args, next) => {
      trace.push("inner");
      await next();
    });
    pulse.on("m:go", () => {
      trace.push("listener");
      return "ok";
    });
    const event = await pulse.emit("m:go");
    expect(trace).toEqual(["outer in", "inner", "listener", "outer out"]);
    expect(event.responses).toEqual(["ok"]);

    const blocker = pulse.use("m:go", () => {
      throw new Error("refused");
    });
    const refused = await pulse.emit("m:go");
    expect(refused.errors.map((error) => (error as Error).message)).toEqual(["refused"]);
    blocker.destroy();
    expect(() => blocker.destroy()).toThrow("Middleware already destroyed");
  });

  it("removes once, autodestroy and destroyed listeners", async () => {
    vi.useFakeTimers();
    const pulse = new Pulse();
    const calls: string[] = [];
    pulse.once("e", () => void calls.push("once"));
    pulse.on("e", () => void calls.push("twice"), { autodestroy: { calls: 2 } });
    pulse.on("e", () => void calls.push("timed"), { autodestroy: { timeout: 100 } });
    pulse.on("e", () => void calls.push("destroyed")).destroy();
    await pulse.emit("e");
    await vi.advanceTimersByTimeAsync(150);
    await pulse.emit("e");
    await pulse.emit("e");
    expect(calls).toEqual(["once", "twice", "timed", "twice"]);
    pulse.on("f", () => void calls.push("f"));
    pulse.off("f");
    await pulse.emit("f");
    expect(calls).not.toContain("f");
  });

  it("builds events of its own class, which must extend PulseEvent", async () => {
    class Tagged extends PulseEvent {
      readonly tag = "tagged";
    }
    const pulse = new Pulse({ EventClass: Tagged });
    const event = await pulse.emit("x");
    expect(event).toBeInstanceOf(Tagged);
    expect(() => new Pulse({ EventClass: class {} as never })).toThrow("EventClass must extend PulseEvent");
  });

  it("keeps a private context on the event", async () => {
    const pulse = new Pulse();
    pulse.on("c", ({ event }) => {
      event.set("k", 1);
      return event.get("k");
    });
    const event = await pulse.emit("c");
    expect(event.has("k")).toBe(true);
    event.clearContext();
    expect([event.has("k"), event.responses]).toEqual([false, [1]]);
  });
});
