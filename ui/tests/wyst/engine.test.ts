import { afterEach, describe, expect, it, vi } from "vitest";
import {
  EditorBlock,
  extension,
  Wyst,
  type HookName,
  type InputRule,
  type PasteFileHandler,
  type SlashCommand,
} from "../../src/wyst";
import { addParagraph, blockExtensions, makeWyst, mount, Paragraph, settle } from "./fixtures";

afterEach(() => vi.restoreAllMocks());

function debugWarnings(run: (wyst: Wyst) => void, options = {}): unknown[][] {
  const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  const wyst = makeWyst(options);
  wyst.debugging = true;
  run(wyst);
  return warn.mock.calls;
}

describe("engine construction from extensions", () => {
  it("registers blocks, components, hooks, serializers and lists in order", () => {
    class Heading extends Paragraph {}
    const first = () => undefined;
    const second = () => undefined;
    const rule = (name: string) => ({ pattern: new RegExp(name), handler: () => false }) as InputRule;
    const handler = (id: string, priority?: number) =>
      ({ id, priority, accepts: () => false, block: () => undefined }) as PasteFileHandler & { id: string };
    const slash = { title: "s", run: () => {} } as SlashCommand;
    const wyst = new Wyst({
      extensions: [
        extension("paragraph", {
          block: Paragraph,
          defaultBlock: true,
          component: "P",
          hooks: { onKeyDown: first },
          inputRules: [rule("r1")],
        }),
        extension("heading", {
          block: Heading,
          defaultBlock: true,
          hooks: { onKeyDown: second },
          inputRules: [rule("r2")],
          slashCommands: [slash],
          pasteFileHandlers: [handler("low", 1)],
        }),
        extension("files", {
          pasteFileHandlers: [handler("high", 5), handler("none")],
          commands: { "file:open": { run: () => "first" }, broken: {} as never },
        }),
        extension("more", { commands: { "file:open": { run: () => "second" } } }),
        extension("json", { serializers: { json: () => "mine" } }),
        extension("marks", { textStyles: { bold: { expand: "after" } } }),
      ],
    });
    expect([...wyst.registry.keys()]).toEqual(["paragraph", "heading"]);
    expect(wyst.defaultBlockType).toBe("heading");
    expect(wyst.components.get("paragraph")).toBe("P");
    expect(wyst.hooks.get("onKeyDown")).toEqual([first, second]);
    expect([wyst.hookOwners.get(first), wyst.hookOwners.get(second)]).toEqual(["paragraph", "heading"]);
    expect(wyst.inputRules.map((rule) => rule.pattern.source)).toEqual(["r1", "r2"]);
    expect(wyst.slashCommands).toEqual([slash]);
    expect(wyst.pasteFileHandlers.map((handler) => (handler as PasteFileHandler & { id: string }).id)).toEqual([
      "high",
      "low",
      "none",
    ]);
    expect(wyst.serialize("json")).toBe("mine");
    expect([...wyst.textStyles.keys()]).toEqual(["bold"]);
    expect(wyst.commands.get("file:open")).toMatchObject({ extension: "files" });
    expect(wyst.commands.has("broken")).toBe(false);
  });

  it("calls onInit once at the end of construction, with the blocks loaded", () => {
    const seen: number[] = [];
    const source = makeWyst();
    addParagraph(source, "x");
    void source.transact(() => undefined);
    new Wyst({
      snapshot: source.doc.export({ mode: "snapshot" }),
      extensions: [
        ...blockExtensions,
        extension("init", { hooks: { onInit: (wyst) => void seen.push(wyst.children.length) } }),
      ],
    });
    expect(seen).toEqual([1]);
  });

  it("stops triggering hooks at BREAK", () => {
    const calls: string[] = [];
    const wyst = new Wyst({
      extensions: [
        extension("a", { hooks: { onKeyDown: () => (calls.push("a"), Wyst.CONTINUE) } }),
        extension("b", { hooks: { onKeyDown: (engine) => (calls.push("b"), engine.BREAK) } }),
        extension("c", { hooks: { onKeyDown: () => void calls.push("c") } }),
      ],
    });
    expect(wyst.trigger("onKeyDown", {} as KeyboardEvent, {} as EditorBlock)).toBe(Wyst.BREAK);
    expect(calls).toEqual(["a", "b"]);
    expect(wyst.trigger("onNothing" as HookName)).toBeUndefined();
  });

  it("runs actions through exec, and does nothing with them while read-only", async () => {
    const run = vi.fn(() => "done");
    const wyst = makeWyst({
      extensions: [...blockExtensions, extension("acts", { actions: { "block:move-up": run } })],
    });
    expect((await wyst.exec("block:move-up", 3)).responses).toEqual(["done"]);
    expect(run).toHaveBeenCalledWith(wyst, 3, "block:move-up");
    wyst.readonly = true;
    expect((await wyst.exec("block:move-up")).responses).toEqual([]);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("inserts only registered types", async () => {
    const wyst = makeWyst();
    await expect(wyst.insert("nope")).rejects.toThrow('Block type "nope" not registered.');
    const block = await wyst.insert("paragraph", { text: "hi" });
    expect(wyst.children).toEqual([block]);
    expect(wyst.isEmpty).toBe(false);
  });

  it("warns about configuration faults only while debugging, and keeps going", () => {
    const warnings = debugWarnings(
      (wyst) => {
        wyst.lang = "French";
        wyst.serialize("docx");
      },
      { countWords: 3, keymap: { "no-such-command": ["Mod-k"] }, tab: "nest", tabDefault: "sideways" },
    );
    const texts = warnings.map((call) => call.slice(1).join(" "));
    expect(texts).toEqual([
      'Ignoring invalid "lang" (not a BCP 47 tag): French',
      'No serializer registered for format "docx" on Wyst',
    ]);
    const quiet = vi.spyOn(console, "warn").mockImplementation(() => {});
    quiet.mockClear();
    const wyst = makeWyst({ countWords: 3 as never, tab: "nest", tabDefault: "sideways" });
    expect(quiet).not.toHaveBeenCalled();
    expect([wyst.tabDefault, wyst.tab]).toEqual(["focus", "focus"]);
    expect(wyst.countWords("two words")).toBe(2);
  });

  it.each([
    ["fr", "fr"],
    ["en-GB", "en-GB"],
    ["zh-Hant-TW", "zh-Hant-TW"],
    ["French", "de"],
    ["e", "de"],
    ["", undefined],
  ])("sets lang %j to %j (from de)", (value, expected) => {
    const wyst = makeWyst({ lang: "de" });
    wyst.lang = value;
    expect(wyst.lang).toBe(expected);
  });

  it("describes the Tab hint only when Tab does not leave an editable editor", () => {
    expect(makeWyst().tabDescription).toBeUndefined();
    expect(makeWyst({ tab: "indent" }).tabDescription).toBe("Press Escape then Tab to leave the editor");
    expect(makeWyst({ tab: "stay", tabHint: false }).tabDescription).toBeUndefined();
    expect(makeWyst({ tab: "stay", readonly: true }).tabDescription).toBeUndefined();
  });

  it("runs tracked disposers and stops systems on destroy", () => {
    const wyst = makeWyst();
    const disposed = vi.fn();
    const stop = vi.fn();
    wyst.track(disposed);
    wyst.systems.set("regions", { stop });
    wyst.destroy();
    expect([disposed.mock.calls.length, stop.mock.calls.length]).toEqual([1, 1]);
  });

  it("gives extensions one frozen internals record", () => {
    const wyst = makeWyst();
    expect(wyst.internals).toBe(wyst.internals);
    expect(Object.isFrozen(wyst.internals)).toBe(true);
    const internals = wyst.internals as { storedMarks: unknown };
    internals.storedMarks = { bold: true };
    expect(wyst.storedMarks).toEqual({ bold: true });
  });
});

describe("engine serializers", () => {
  it("writes the document as engine JSON, Markdown and plain text", async () => {
    const wyst = makeWyst();
    addParagraph(wyst, "One.");
    const list = wyst.insertPending("list");
    addParagraph(wyst, "");
    addParagraph(wyst, "Two.");
    await wyst.transact(() => undefined);
    const listBlock = wyst.blocks.get(list.id)!;
    listBlock.serializers.set("json", () => ({
      type: "list",
      children: [{ content: [{ text: "a" }] }, { content: "b" }],
    }));
    const json = wyst.serialize("json") as { version: string; blocks: unknown[] };
    expect(json.version).toBe("1");
    expect(json.blocks).toHaveLength(4);
    expect(wyst.serialize("markdown")).toBe("One.\n\nTwo.");
    expect(wyst.serialize("text")).toBe("One.\n\na\nb\n\nTwo.");
  });
});

describe("trailing caret", () => {
  it("puts the caret at the end of the last text block, or opens a default block after a non-text one", async () => {
    const wyst = makeWyst();
    const last = addParagraph(wyst, "end");
    await wyst.transact(() => undefined);
    mount(wyst);
    expect(await wyst.openTrailingCaret()).toBe(last);
    expect(document.getSelection()!.anchorOffset).toBe(3);
    const image = EditorBlock.create(wyst, "image");
    await wyst.transact(() => undefined);
    expect(wyst.lastVisibleBlock!.id).toBe(image.id);
    const opened = await wyst.openTrailingCaret();
    await settle();
    expect(opened).toBeInstanceOf(Paragraph);
    expect(wyst.children.map((block) => block.type)).toEqual(["paragraph", "image", "paragraph"]);
    expect(wyst.selection.anchorBlock).toBe(opened);
    wyst.destroy();
  });

  it("opens it on a primary press below a last block without text", async () => {
    const wyst = makeWyst();
    EditorBlock.create(wyst, "image");
    await wyst.transact(() => undefined);
    const root = mount(wyst);
    const image = wyst.children[0]!;
    image.element!.getBoundingClientRect = () => ({ bottom: 100 }) as DOMRect;
    const press = (init: MouseEventInit) => {
      const event = new MouseEvent("mousedown", { bubbles: true, ...init });
      Object.defineProperty(event, "target", { value: root });
      wyst.handleMousedown(event);
    };
    press({ clientY: 50 });
    press({ clientY: 150, button: 2 });
    await settle();
    expect(wyst.children).toHaveLength(1);
    press({ clientY: 150 });
    await settle();
    expect(wyst.children.map((block) => block.type)).toEqual(["image", "paragraph"]);
    wyst.destroy();
  });
});

describe("the errors sink", () => {
  const broken = () => {
    throw new Error("broken");
  };

  it.each<[string, (wyst: Wyst) => unknown, string]>([
    [
      "a hook",
      (wyst) => wyst.trigger("onKeyDown", {} as KeyboardEvent, {} as EditorBlock),
      'hook onKeyDown of "faulty"',
    ],
    ["an engine serializer", (wyst) => wyst.serialize("broken"), 'serializer "broken"'],
    [
      "a block serializer",
      (wyst) => wyst.children[0]!.serialize("broken"),
      'serializer "broken" of block type "paragraph"',
    ],
    ["an action", (wyst) => wyst.exec("faulty:act"), 'action "faulty:act"'],
    ["a command", (wyst) => wyst.commands.offer("faulty:run"), 'command "faulty:run"'],
  ])("receives the failure of %s, which does not stop the engine", async (_, run, source) => {
    const seen: [string, string][] = [];
    const wyst = makeWyst({
      errors: (error: unknown, from: string) => seen.push([String(error), from]),
      extensions: [
        ...blockExtensions,
        extension("faulty", {
          hooks: { onKeyDown: broken },
          serializers: { broken },
          actions: { "faulty:act": broken },
          commands: { "faulty:run": { label: "Run", run: broken } },
        }),
      ],
    });
    addParagraph(wyst, "text");
    await wyst.transact(() => undefined);
    wyst.children[0]!.serializers.set("broken", broken);
    await run(wyst);
    expect(seen).toEqual([["Error: broken", source]]);
    expect(wyst.children[0]!.textBehavior?.text).toBe("text");
  });

  it("writes to the console by default", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const wyst = new Wyst({ extensions: [extension("faulty", { serializers: { broken } })] });
    expect(wyst.serialize("broken")).toBeUndefined();
    expect(error).toHaveBeenCalledWith('[Wyst] serializer "broken" failed', expect.any(Error));
  });
});
