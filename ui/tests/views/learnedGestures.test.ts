// The learned gestures behind the book view's hint, kept in the web view's storage.
import { afterEach, describe, expect, it, vi } from "vitest";
import { LEARNED_KEY, LearnedGestures } from "../../src/views/book/learnedGestures.svelte";

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("learned gestures", () => {
  it.each([
    ["an unreadable value", "not json", [], false],
    ["a value that is no list", '{"scene":true}', [], false],
    ["other names, which are dropped", '["scene","bold",3]', ["scene"], false],
    ["both gestures", '["next","scene"]', ["scene", "next"], true],
  ])("read %s", (_name, stored, names, done) => {
    localStorage.setItem(LEARNED_KEY, stored);
    const learned = new LearnedGestures();
    expect(learned.names).toEqual(names);
    expect(learned.done).toBe(done);
  });

  it("stores each new gesture once, and forgets them all", () => {
    const learned = new LearnedGestures();
    learned.learn("next");
    learned.learn("next");
    expect(localStorage.getItem(LEARNED_KEY)).toBe('["next"]');
    learned.learn("scene");
    expect(learned.done).toBe(true);
    learned.forget();
    expect(learned.done).toBe(false);
    expect(localStorage.getItem(LEARNED_KEY)).toBe("[]");
  });

  it("keeps learning when the storage refuses to write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    const learned = new LearnedGestures();
    learned.learn("scene");
    expect(learned.names).toEqual(["scene"]);
  });
});
