import { afterEach, describe, expect, it, vi } from "vitest";
import { RootStore } from "../../src/app/root.svelte";

afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
});

function started(stored: Record<string, string> = {}) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  const app = new RootStore();
  app.settings.start();
  app.features.start();
  return app;
}

describe("settings read from storage", () => {
  it.each([
    ["tansel.settings.language", "de", "language", "system"],
    ["tansel.settings.language", "fr", "language", "fr"],
    ["tansel.settings.islandCount", "words", "islandCount", "book"],
    ["tansel.settings.islandCount", "written", "islandCount", "written"],
    ["tansel.settings.includeTech", "0", "includeTech", false],
    ["tansel.settings.includeTech", "no", "includeTech", true],
    ["tansel.export.author", "Ana Lys", "author", "Ana Lys"],
  ] as const)("%s = %j reads as %s %j", (key, stored, field, value) => {
    expect(started({ [key]: stored }).settings[field]).toBe(value);
  });

  it("applies the stored language, and the web view's for system", () => {
    expect(started({ "tansel.settings.language": "fr" }).i18n.locale).toBe("fr");
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["fr-CA", "en"]);
    expect(started().i18n.locale).toBe("fr");
    vi.restoreAllMocks();
  });

  it("stores each change at once", () => {
    const { settings, i18n } = started();
    settings.setLanguage("fr");
    settings.setIncludeTech(false);
    settings.toggleIslandCount();
    settings.setAuthor("Ana Lys");
    settings.setAuthorCut("Ana Lys", 1);
    expect(i18n.locale).toBe("fr");
    expect({ ...localStorage }).toMatchObject({
      "tansel.settings.language": "fr",
      "tansel.settings.includeTech": "0",
      "tansel.settings.islandCount": "written",
      "tansel.export.author": "Ana Lys",
      "tansel.export.authorCuts": '{"Ana Lys":1}',
    });
    expect(settings.authorCuts).toEqual({ "Ana Lys": 1 });
  });
});

describe("features", () => {
  it.each([
    [null, true],
    ["", true],
    ["0", false],
    ["1", true],
    ["false", true],
  ])("goals stored as %j are %s", (stored, on) => {
    const app = started(stored === null ? {} : { "tansel.settings.feature.goals": stored });
    expect(app.features.on("goals")).toBe(on);
  });

  it("knows no other feature and stores nothing for one", () => {
    const { features } = started();
    features.set("plans", true);
    expect(features.on("plans")).toBe(false);
    expect(localStorage.length).toBe(0);
    features.set("goals", false);
    expect(localStorage.getItem("tansel.settings.feature.goals")).toBe("0");
    expect(features.on("goals")).toBe(false);
  });

  it("takes only the three goal looks", () => {
    expect(started({ "tansel.settings.goalLook": "bar" }).features.goalLook).toBe("ring");
    const { features } = started({ "tansel.settings.goalLook": "line" });
    expect(features.goalLook).toBe("line");
    features.setGoalLook("bar");
    expect(features.goalLook).toBe("line");
    features.setGoalLook("numbers");
    expect(localStorage.getItem("tansel.settings.goalLook")).toBe("numbers");
  });
});

describe("check now", () => {
  it.each([
    ["nothing found", () => Promise.resolve(null), "upToDate"],
    ["an update found", () => Promise.resolve({ version: "2.0.0" }), "idle"],
    ["a failed check", () => Promise.reject(new Error("offline")), "failed"],
  ])("%s ends as %s, after at least 600 ms of checking", async (_, check, status) => {
    vi.useFakeTimers();
    const app = started();
    const checks = vi.fn(check);
    Object.assign(app.updater, { check: checks });
    const first = app.settings.checkNow();
    const second = app.settings.checkNow();
    await vi.advanceTimersByTimeAsync(599);
    expect(app.settings.checkStatus).toBe("checking");
    await vi.advanceTimersByTimeAsync(1);
    await Promise.all([first, second]);
    expect(app.settings.checkStatus).toBe(status);
    expect(checks).toHaveBeenCalledTimes(1);
  });
});
