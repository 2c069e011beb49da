import { describe, expect, it } from "vitest";
import { LoroDoc } from "loro-crdt";

describe("scaffold", () => {
  it("loads the CRDT engine", () => {
    const doc = new LoroDoc();
    doc.getText("t").insert(0, "hello");
    expect(doc.getText("t").toString()).toBe("hello");
  });
});
