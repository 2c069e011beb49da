import { afterEach, describe, expect, it, vi } from "vitest";
import { readAuthorCuts, writeAuthorCut } from "../../src/app/author";
import { readStored, writeStored } from "../../src/app/storage";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("local storage", () => {
  it("falls back to the default when the key is absent or the storage throws", () => {
    expect(readStored("tansel.x", "d")).toBe("d");
    localStorage.setItem("tansel.x", "");
    expect(readStored("tansel.x", "d")).toBe("");
    vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("storage is off", "SecurityError");
    });
    expect(readStored("tansel.x", "d")).toBe("d");
  });

  it("ignores a failed write", () => {
    vi.spyOn(window, "localStorage", "get").mockReturnValue({
      setItem() {
        throw new DOMException("full", "QuotaExceededError");
      },
    } as unknown as Storage);
    expect(() => writeStored("tansel.x", "1")).not.toThrow();
  });
});

describe("author cuts", () => {
  it.each([
    ["absent", null],
    ["not JSON", "{"],
    ["a list", "[1]"],
    ["a text", '"x"'],
    ["null", "null"],
  ])("read as an empty object when %s", (_, stored) => {
    if (stored !== null) localStorage.setItem("tansel.export.authorCuts", stored);
    expect(readAuthorCuts()).toEqual({});
  });

  it("stores a cut under the name's words joined by single spaces, keeping the others", () => {
    localStorage.setItem("tansel.export.authorCuts", '{"Ana Lys":1}');
    expect(writeAuthorCut("  Jean   de la  Fontaine ", 2)).toEqual({ "Ana Lys": 1, "Jean de la Fontaine": 2 });
    expect(readAuthorCuts()).toEqual({ "Ana Lys": 1, "Jean de la Fontaine": 2 });
  });
});
