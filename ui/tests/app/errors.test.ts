import { describe, expect, it } from "vitest";
import { ErrorRecorder } from "../../src/app/errors";
import { RootStore } from "../../src/app/root.svelte";

const recorder = () => new ErrorRecorder(new RootStore());

describe("ErrorRecorder", () => {
  it.each([
    ["an error object", new TypeError("x is not a function"), "TypeError: x is not a function"],
    ["a long text over lines", `${"a".repeat(500)}\n\n${"b".repeat(500)}`, "a".repeat(300)],
    ["runs of white space", "  one\t\ttwo\n three  ", "one two three"],
    ["nothing", undefined, "unknown error"],
    ["null", null, "unknown error"],
    ["spaces only", "   \n ", "unknown error"],
    ["a number", 42, "42"],
  ])("records %s as one line", (_, value, text) => {
    const errors = recorder();
    errors.record(value);
    expect(errors.recent).toEqual([text]);
  });

  it("keeps the 20 newest, oldest first", () => {
    const errors = recorder();
    for (let i = 1; i <= 21; i++) errors.record(`error ${i}`);
    expect(errors.recent).toHaveLength(20);
    expect(errors.recent[0]).toBe("error 2");
    expect(errors.recent[19]).toBe("error 21");
  });

  it("hands out a copy", () => {
    const errors = recorder();
    errors.record("kept");
    errors.recent.push("not kept");
    expect(errors.recent).toEqual(["kept"]);
  });

  it("records the window's errors and unhandled rejections once installed, even if installed twice", () => {
    const errors = recorder();
    errors.install();
    errors.install();
    window.dispatchEvent(new ErrorEvent("error", { error: new RangeError("too far"), message: "ignored" }));
    window.dispatchEvent(new ErrorEvent("error", { message: "Script error." }));
    const rejection = new Event("unhandledrejection") as Event & { reason?: unknown };
    rejection.reason = "disk: full";
    window.dispatchEvent(rejection);
    expect(errors.recent).toEqual(["RangeError: too far", "Script error.", "disk: full"]);
  });
});
