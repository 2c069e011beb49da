import { afterEach, describe, expect, it, vi } from "vitest";
import { RootStore } from "../../src/app/root.svelte";
import { activeI18n } from "../../src/i18n/active";

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

/** A root store whose subsystem members only note when they start. */
function withMembers(fail: { step?: string } = {}) {
  const app = new RootStore();
  const order: string[] = [];
  const step = (name: string) => async () => {
    order.push(name);
    if (fail.step === name) throw new Error(`${name} broke`);
  };
  Object.assign(app.library, { load: step("library.load"), follow: step("library.follow") });
  Object.assign(app.updater, { start: step("updater.start") });
  Object.assign(app.mcp, { start: step("mcp.start") });
  return { app, order };
}

describe("RootStore start", () => {
  it("applies the stored language before the library loads, then starts the others in order", async () => {
    localStorage.setItem("tansel.settings.language", "fr");
    const { app, order } = withMembers();
    app.library.load = async () => void order.push(`library.load in ${app.i18n.locale}`);
    await app.start();
    expect(activeI18n()).toBe(app.i18n);
    expect(order).toEqual(["library.load in fr", "library.follow", "updater.start", "mcp.start"]);
  });

  it("ends the start at a required member's failure", async () => {
    const { app, order } = withMembers({ step: "library.load" });
    await expect(app.start()).rejects.toThrow("library.load broke");
    expect(order).toEqual(["library.load"]);
  });

  it.each(["updater.start", "mcp.start"])("records a failure of %s and goes on", async (step) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { app, order } = withMembers({ step });
    await app.start();
    expect(order).toEqual(["library.load", "library.follow", "updater.start", "mcp.start"]);
    expect(app.errors.recent).toEqual([`Error: ${step} broke`]);
  });

  it("starts with the stand-ins of the members that are not built, which call nothing", async () => {
    const app = new RootStore();
    Object.assign(app.library, { load: async () => {}, follow: async () => {} });
    Object.assign(app.updater, { start: async () => {} });
    const fetched = vi.spyOn(globalThis, "fetch");
    await expect(app.start()).resolves.toBeUndefined();
    expect(fetched).not.toHaveBeenCalled();
    expect(app.errors.recent).toEqual([]);
  });
});
