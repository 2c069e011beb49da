import { describe, expect, it } from "vitest";
import {
  decodeJournalEntries,
  decodePendingImport,
  encodeManifestMessage,
  encodeNameMessage,
  encodePendingImport,
  encodeSaveMessage,
} from "../../src/backend/framing";
import { readFixture } from "../fixtures";

const golden = (name: string) => readFixture(`framings/${name}`);

const bytes = (...values: number[]) => new Uint8Array(values);
const manifest = {
  format: 1,
  id: "3f2a9c1e-8b4d-4e6f-9a7b-1c2d3e4f5a6b",
  title: "L’Été",
  schema: 3,
  words: 0,
};
const small = { format: 1, id: "b", title: "B" };
const manyEntries = Object.fromEntries(Array.from({ length: 256 }, (_, i) => [`journals/e${i}.loro`, bytes()]));

describe("encoders write the golden bodies", () => {
  it.each([
    ["manifest-message.bin", () => encodeManifestMessage(manifest, bytes(0x00, 0x01, 0x02, 0xfe, 0xff))],
    ["manifest-message-empty-snapshot.bin", () => encodeManifestMessage(small, bytes())],
    [
      "save-message.bin",
      () =>
        encodeSaveMessage(manifest, bytes(0x0a, 0x0b, 0x0c), {
          "journals/0123456789abcdef0123456789abcdef.loro": bytes(1, 2),
          "journals/ffff.loro": bytes(),
        }),
    ],
    ["save-256-entries.bin", () => encodeSaveMessage(small, bytes(), manyEntries)],
    [
      "name-message.bin",
      () => encodeNameMessage("Chapitre 1 — brouillon.docx", bytes(0x50, 0x4b, 0x03, 0x04, 0x00, 0xff)),
    ],
    [
      "pending-import.bin",
      () =>
        encodePendingImport(
          { id: "9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d", title: "Roman", words: 2 },
          { format: "markdown", name: "roman.md", parts: [], text: "# Un\n\nÉté." },
          bytes(1, 2, 3),
        ),
    ],
  ])("%s", (file, encode) => {
    expect(encode()).toEqual(golden(file));
  });

  it("writes a snapshot given as a view into a larger buffer by its own bytes only", () => {
    const backing = bytes(9, 9, 0x00, 0x01, 0x02, 0xfe, 0xff, 9);
    expect(encodeManifestMessage(manifest, backing.subarray(2, 7))).toEqual(golden("manifest-message.bin"));
  });
});

describe("decoders", () => {
  it("reads the journal's updates in order, empty ones included", () => {
    expect(decodeJournalEntries(golden("journal-entries.bin"))).toEqual([bytes(1, 2, 3), bytes(), bytes(0xff)]);
  });

  it("reads a journal answer that lies inside a larger buffer", () => {
    const answer = golden("journal-entries.bin");
    const backing = new Uint8Array(answer.length + 6);
    backing.set(answer, 3);
    expect(decodeJournalEntries(backing.subarray(3, 3 + answer.length))).toHaveLength(3);
  });

  it("hands out copies that outlive the answer's buffer", () => {
    const answer = golden("journal-entries.bin");
    const [first] = decodeJournalEntries(answer);
    answer.fill(0);
    expect(first).toEqual(bytes(1, 2, 3));
  });

  it.each([
    ["no count", bytes()],
    ["a length past the end", bytes(1, 0, 0, 0, 5, 0, 0, 0, 1, 2)],
    ["fewer updates than counted", bytes(2, 0, 0, 0, 1, 0, 0, 0, 7)],
  ])("refuses a journal answer with %s", (_, answer) => {
    expect(() => decodeJournalEntries(answer)).toThrow("the journal answer is cut short");
  });

  it("reads a pending import back into its parts", () => {
    const answer = golden("pending-import.bin");
    const decoded = decodePendingImport(answer);
    expect(decoded.meta).toEqual({ id: "9d7c1b2a-0e3f-4a5b-8c6d-7e8f9a0b1c2d", title: "Roman", words: 2 });
    expect(decoded.read).toEqual({ format: "markdown", name: "roman.md", parts: [], text: "# Un\n\nÉté." });
    expect(decoded.loro).toEqual(bytes(1, 2, 3));
    expect(decoded.loro.buffer).not.toBe(answer.buffer);
  });

  it("replaces invalid UTF-8 in a pending import's JSON instead of failing", () => {
    const meta = new TextEncoder().encode('{"id":"a","title":"X?"}');
    meta[meta.length - 3] = 0xff;
    const body = new Uint8Array([meta.length, 0, 0, 0, ...meta, 2, 0, 0, 0, 0x7b, 0x7d]);
    expect(decodePendingImport(body).meta.title).toBe("X\uFFFD");
  });
});
