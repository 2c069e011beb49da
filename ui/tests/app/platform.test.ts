import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { osName, technicalInfo } from "../../src/app/platform";
import type { OpenBook } from "../../src/app/openBook/openBook.svelte";
import { RootStore } from "../../src/app/root.svelte";
import { LoopbackBackend } from "../backend/loopback";

describe("osName", () => {
  it.each([
    ["Win32", "", "Windows"],
    ["", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Windows"],
    ["macOS", "", "macOS"],
    ["", "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)", "macOS"],
    ["", "Mozilla/5.0 (Linux; Android 14)", "Android"],
    ["Linux x86_64", "", "Linux"],
    ["", "Mozilla/5.0 (X11; CrOS x86_64 14541.0.0)", "Linux"],
    ["", "", "Unknown"],
    ["Haiku", "", "Unknown"],
  ])("platform %j, agent %j: %s", (platform, userAgent, name) => {
    expect(osName({ userAgent, userAgentData: { platform } } as unknown as Navigator)).toBe(name);
  });
});

describe("technicalInfo", () => {
  const back = new LoopbackBackend();
  beforeAll(async () => {
    (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(await back.start());
  });
  afterAll(() => back.stop());

  it("carries the version and the recent errors, and the book's figures only while one is open", async () => {
    back.answers.set("app_version", { body: '"1.4.0"' });
    const app = new RootStore();
    app.errors.record("disk: full");
    const closed = await technicalInfo(app);
    expect(closed.appVersion).toBe("1.4.0");
    expect(closed.tech.errors).toEqual(["disk: full"]);
    expect(closed.tech).not.toHaveProperty("bookWords");
    expect(closed.tech).not.toHaveProperty("places");
    app.library.open = { words: () => 1200, places: () => 7 } as unknown as OpenBook;
    expect((await technicalInfo(app)).tech).toMatchObject({ bookWords: 1200, places: 7 });
  });

  it("fails when the version cannot be asked", async () => {
    back.answers.set("app_version", { status: 500, body: "no version" });
    await expect(technicalInfo(new RootStore())).rejects.toThrow("no version");
  });
});
