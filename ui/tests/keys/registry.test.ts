import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { extension, Wyst, type CommandContext, type CommandDefinition, type EditorBlock } from "../../src/wyst";
import { movingRun } from "../../src/wyst/keys/core";
import { createWyst } from "../../src/wyst/presets";
import { addParagraph, makeWyst } from "../wyst/fixtures";
import { mountEditor, settle, type Mounted } from "../wyst2/fixtures";
import { keydown } from "./events";

afterEach(() => {
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

function warningsOf(wyst: Wyst, run: () => void): string[] {
  const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  wyst.debugging = true;
  run();
  const texts = warn.mock.calls.map((call) => call.slice(1).join(" "));
  warn.mockRestore();
  return texts;
}

describe("registering commands", () => {
  it.each<[string, CommandDefinition | undefined, Record<string, unknown>, string[], string[]]>([
    ["no run", { label: "x" } as never, {}, ['commands: "cmd" (ext) has no run(): ignored'], []],
    [
      "no label",
      { run: () => {}, keys: ["Mod-k"] },
      {},
      ['commands: "cmd" has no label (string or function)'],
      ["Mod-k"],
    ],
    [
      "invalid chord",
      { label: "x", run: () => {}, keys: ["Mod-Shift-1", "Hyper-k", "Mod-k"] },
      {},
      ['commands: "cmd": invalid chord "Mod-Shift-1": ignored', 'commands: "cmd": invalid chord "Hyper-k": ignored'],
      ["Mod-k"],
    ],
    [
      "reserved chord",
      { label: "x", run: () => {}, keys: ["Mod-w", "Ctrl-Tab", "Mod-3"] },
      {},
      [
        'commands: "cmd": chord "Mod-w" is reserved by the browser / OS: ignored',
        'commands: "cmd": chord "Ctrl-Tab" is reserved by the browser / OS: ignored',
        'commands: "cmd": chord "Mod-3" is reserved by the browser / OS: ignored',
      ],
      [],
    ],
    [
      "Enter without when",
      { label: "x", run: () => {}, keys: ["Enter", "Shift-Enter"] },
      {},
      [
        'commands: "cmd": chord "Enter" has no modifier and the command has no `when`: ignored (it would swallow the key everywhere)',
        'commands: "cmd": chord "Shift-Enter" has no modifier and the command has no `when`: ignored (it would swallow the key everywhere)',
      ],
      [],
    ],
    ["Enter with when", { label: "x", run: () => {}, keys: ["Enter"], when: () => true }, {}, [], ["Enter"]],
    [
      "keymap replaces the keys",
      { label: "x", run: () => {}, keys: ["Mod-k"] },
      { cmd: ["Mod-j", "Alt-j"] },
      [],
      ["Mod-j", "Alt-j"],
    ],
    ["empty keymap list unbinds", { label: "x", run: () => {}, keys: ["Mod-k"] }, { cmd: [] }, [], []],
    [
      "keymap entry not a list",
      { label: "x", run: () => {}, keys: ["Mod-k"] },
      { cmd: "Mod-j" },
      ['commands: keymap["cmd"] must be an array of chords: ignored'],
      ["Mod-k"],
    ],
    [
      "unknown confirm strategy",
      { label: "x", run: () => {}, keys: ["Mod-k"], confirm: { strategy: "wait" } },
      {},
      [
        'commands: "cmd": unknown `confirm` strategy "wait" (or `choose` without `options`): its keys are not bound; it still runs through wyst.exec("cmd")',
      ],
      [],
    ],
    [
      "choose without options",
      { label: "x", run: () => {}, keys: ["Mod-k"], confirm: { strategy: "choose" } },
      {},
      [
        'commands: "cmd": unknown `confirm` strategy "choose" (or `choose` without `options`): its keys are not bound; it still runs through wyst.exec("cmd")',
      ],
      [],
    ],
    ["hold", { label: "x", run: () => {}, keys: ["Mod-k"], confirm: { strategy: "hold" } }, {}, [], ["Mod-k"]],
  ])("%s", (_, definition, keymap, warnings, keys) => {
    const wyst = new Wyst({ keymap });
    let entry: unknown;
    expect(warningsOf(wyst, () => (entry = wyst.commands.register("cmd", definition!, "ext")))).toEqual(warnings);
    if (warnings[0]?.includes("no run()")) expect(entry).toBeUndefined();
    else expect(wyst.commands.get("cmd")?.keys).toEqual(keys);
  });

  it("keeps the first of two commands with one id, and warns about chords bound twice in one scope", () => {
    const wyst = new Wyst();
    const first = { label: "First", run: () => {}, keys: ["Mod-k"] };
    const warnings = warningsOf(wyst, () => {
      wyst.commands.register("a", first, "one");
      wyst.commands.register("a", { label: "Again", run: () => {} }, "two");
      wyst.commands.register("b", { label: "B", run: () => {}, keys: ["Ctrl-k"] }, "two");
      wyst.commands.register("c", { label: "C", run: () => {}, keys: ["Mod-k"], scope: "heading" }, "two");
    });
    expect(warnings).toEqual([
      'commands: duplicate id "a" (two): the first declaration is kept',
      'commands: "b" and "a" both bind "Ctrl-k" with the same scope (none): ambiguous, the first registered wins unless their `when` differ',
    ]);
    expect(wyst.commands.get("a")).toMatchObject({ label: "First", extension: "one", keys: ["Mod-k"] });
    expect(wyst.commands.get("b")?.keys).toEqual(["Ctrl-k"]);
  });

  it("names keymap entries that no command has", () => {
    const wyst = new Wyst({ keymap: { undo: ["Mod-u"], nothing: ["Mod-k"] } });
    expect(warningsOf(wyst, () => wyst.commands.checkKeymap())).toEqual([
      'commands: keymap["nothing"] names no registered command',
    ]);
    expect(wyst.commands.get("undo")?.keys).toEqual(["Mod-u"]);
  });

  it("brings the core commands, listed in registration order with their keys shown for the platform", () => {
    const wyst = new Wyst({
      platform: "mac",
      extensions: [extension("later", { commands: { later: { label: () => "Later", run: () => {} } } })],
    });
    expect(wyst.commands.list().map(({ id, label, display, extension }) => [id, label, display, extension])).toEqual([
      ["undo", "Undo", ["⌘Z"], "core"],
      ["redo", "Redo", ["⇧⌘Z", "⌘Y"], "core"],
      ["block:move-up", "Move block up", ["⇧⌘↑"], "core"],
      ["block:move-down", "Move block down", ["⇧⌘↓"], "core"],
      ["later", "Later", [], "later"],
    ]);
  });

  it("describes a command whose label or when throws with its id and as unavailable", () => {
    const wyst = new Wyst();
    wyst.commands.register(
      "odd",
      {
        label: () => {
          throw new Error("no label");
        },
        when: () => {
          throw new Error("no when");
        },
        run: () => {},
      },
      "ext",
    );
    let descriptor: unknown;
    const warnings = warningsOf(wyst, () => (descriptor = wyst.commands.get("odd")));
    expect(descriptor).toMatchObject({ id: "odd", label: "odd", available: false, confirm: undefined });
    expect(warnings).toEqual([
      'commands: label of "odd" failed: Error: no label',
      'commands: when() of "odd" failed: Error: no when',
    ]);
  });
});

describe("resolving a key press", () => {
  let mounted: Mounted | undefined;
  afterEach(() => {
    mounted?.destroy();
    mounted = undefined;
  });

  async function editor(commands: Record<string, CommandDefinition>, more: object = {}): Promise<Mounted> {
    mounted = await mountEditor(
      [
        ["paragraph", "one"],
        ["heading", "two"],
      ],
      { extensions: [extension("test", { commands })], ...more },
    );
    mounted.select([0, 1]);
    return mounted;
  }

  it("prefers the command scoped to the caret block's type, then registration order", async () => {
    const ran: string[] = [];
    const { wyst, select } = await editor({
      plain: { label: "Plain", keys: ["Mod-k"], run: () => void ran.push("plain") },
      heading: { label: "Heading", keys: ["Mod-k"], scope: "heading", run: () => void ran.push("heading") },
    });
    // In the paragraph neither is preferred: the writer chooses.
    expect(wyst.commands.handleKeydown(keydown("k", { ctrlKey: true }))).toBe(true);
    expect(wyst.pendingCommand?.options.map((option) => option.id)).toEqual(["plain", "heading"]);
    wyst.cancelPendingCommand();
    select([1, 1]);
    const event = keydown("k", { ctrlKey: true });
    expect(wyst.commands.handleKeydown(event)).toBe(true);
    expect(event.defaultPrevented).toBe(true);
    expect(ran).toEqual(["heading"]);
    expect(wyst.pendingCommand).toBeUndefined();
  });

  it("asks the writer to choose between two unscoped commands that both apply", async () => {
    const { wyst } = await editor({
      a: { label: "Alpha", keys: ["Mod-k"], run: () => {} },
      b: { label: "Beta", keys: ["Ctrl-k"], run: () => {} },
      c: { label: "Gamma", keys: ["Mod-k"], when: () => false, run: () => {} },
    });
    const event = keydown("k", { ctrlKey: true });
    const warnings = warningsOf(wyst, () => {
      wyst.commands.handleKeydown(event);
      wyst.cancelPendingCommand();
      wyst.commands.handleKeydown(keydown("k", { ctrlKey: true }));
    });
    expect(event.defaultPrevented).toBe(true);
    expect(wyst.pendingCommand).toMatchObject({ id: "choose:Ctrl-k", strategy: "choose", display: "Ctrl+K" });
    expect(wyst.pendingCommand?.options).toEqual([
      { id: "a", label: "Alpha", display: "Ctrl+K" },
      { id: "b", label: "Beta", display: "Ctrl+K" },
    ]);
    expect(warnings.filter((text) => text.includes("ambiguous key"))).toEqual([
      "commands: ambiguous key Ctrl-k: a, b all apply here; the user is asked to choose",
    ]);
  });

  it("tries the next command when one answers false, and handles a throwing one", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const ran: string[] = [];
    const { wyst } = await editor({
      declines: { label: "Declines", keys: ["Alt-x"], scope: "paragraph", run: () => (ran.push("declines"), false) },
      takes: { label: "Takes", keys: ["Alt-x"], run: () => void ran.push("takes") },
      throws: {
        label: "Throws",
        keys: ["Alt-y"],
        run: () => {
          throw new Error("boom");
        },
      },
      rejects: { label: "Rejects", keys: ["Alt-z"], run: () => Promise.reject(new Error("late")) },
      never: { label: "Never", keys: ["Alt-n"], run: () => false },
    });
    expect(wyst.commands.handleKeydown(keydown("x", { altKey: true }))).toBe(true);
    expect(ran).toEqual(["declines", "takes"]);
    const thrown = keydown("y", { altKey: true });
    expect(wyst.commands.handleKeydown(thrown)).toBe(true);
    expect(thrown.defaultPrevented).toBe(true);
    expect(wyst.commands.handleKeydown(keydown("z", { altKey: true }))).toBe(true);
    const declined = keydown("n", { altKey: true });
    expect(wyst.commands.handleKeydown(declined)).toBe(false);
    expect(declined.defaultPrevented).toBe(false);
    await settle();
    expect(error.mock.calls.map((call) => [call[0], String(call[1])])).toEqual([
      ['[Wyst] command "throws" failed', "Error: boom"],
      ['[Wyst] command "rejects" failed', "Error: late"],
    ]);
  });

  it.each<[string, (wyst: Wyst) => KeyboardEvent]>([
    [
      "already prevented",
      () => {
        const event = keydown("k", { ctrlKey: true });
        event.preventDefault();
        return event;
      },
    ],
    ["composing event", () => keydown("k", { ctrlKey: true, isComposing: true })],
    ["engine composing", (wyst) => ((wyst.composing = true), keydown("k", { ctrlKey: true }))],
    ["read-only engine", (wyst) => ((wyst.readonly = true), keydown("k", { ctrlKey: true }))],
    ["unbound chord", () => keydown("j", { ctrlKey: true })],
    ["AltGr typing @ as Control+Alt", () => keydown("@", { code: "Digit0", ctrlKey: true, altKey: true })],
    ["AltGr held, typing @", () => keydown("@", { code: "Digit0", ctrlKey: true, altKey: true, altGraph: true })],
    ["AltGr+0 read as a digit", () => keydown("0", { code: "Digit0", altKey: true, altGraph: true })],
  ])("leaves alone a press that is %s", async (_, make) => {
    const run = vi.fn();
    const { wyst } = await editor({
      k: { label: "K", keys: ["Mod-k"], run },
      digit: { label: "Digit", keys: ["Ctrl-Alt-0", "Alt-0"], run },
    });
    expect(wyst.commands.handleKeydown(make(wyst))).toBe(false);
    expect(run).not.toHaveBeenCalled();
  });

  it("builds the context with providers that cannot override its own keys", async () => {
    let seen: CommandContext | undefined;
    mounted = await mountEditor([["paragraph", "one"]], {
      extensions: [
        extension("ctx", { commandContext: () => ({ block: "forged", extra: 1 }) }),
        extension("bad", {
          commandContext: () => {
            throw new Error("no context");
          },
        }),
        extension("test", {
          commands: { look: { label: "Look", keys: ["Mod-k"], run: (_, context) => void (seen = context) } },
        }),
      ],
    });
    mounted.select([0, 1]);
    const event = keydown("k", { ctrlKey: true });
    const warnings = warningsOf(mounted.wyst, () => mounted!.wyst.commands.handleKeydown(event));
    expect(seen).toMatchObject({
      wyst: mounted.wyst,
      event,
      block: mounted.blocks()[0],
      isCollapsed: true,
      ancestors: [],
      inRoot: true,
      extra: 1,
    });
    expect(seen?.selection).toBe(mounted.wyst.selection);
    expect(warnings).toEqual(['commands: commandContext of "bad" failed: Error: no context']);
  });

  it("runs commands through exec, run and offer, never while read-only", async () => {
    const args: unknown[] = [];
    const { wyst } = await editor({
      unbound: { label: "Unbound", run: (_, context, data) => void args.push([context.event, data]) },
      picky: {
        label: "Picky",
        when: (context) => context.block?.type === "heading",
        run: () => void args.push("picky"),
      },
    });
    await wyst.exec("unbound", { n: 1 });
    await wyst.commands.run("unbound", { n: 2 });
    expect(wyst.commands.offer("picky")).toBe(false);
    expect(
      warningsOf(wyst, () => {
        wyst.commands.run("missing");
        wyst.commands.offer("missing");
      }),
    ).toEqual(['commands.run: unknown command "missing"', 'commands.offer: unknown command "missing"']);
    wyst.readonly = true;
    await wyst.exec("unbound", { n: 3 });
    expect(wyst.commands.offer("unbound")).toBe(false);
    expect(args).toEqual([
      [undefined, { n: 1 }],
      [undefined, { n: 2 }],
    ]);
  });
});

describe("core commands", () => {
  let mounted: Mounted | undefined;
  afterEach(() => {
    mounted?.destroy();
    mounted = undefined;
  });

  const press = (m: Mounted, key: string, init: KeyboardEventInit) => {
    const event = keydown(key, init);
    m.root.dispatchEvent(event);
    return event;
  };

  it("undoes and redoes with Mod-z, Mod-Shift-z and Mod-y on each platform", async () => {
    for (const [platform, mod] of [
      ["other", "ctrlKey"],
      ["mac", "metaKey"],
    ] as const) {
      mounted = await mountEditor([["paragraph", "one"]], { platform });
      const m = mounted;
      m.select([0, 3]);
      m.input("insertText", "!");
      await settle();
      expect(m.texts()).toEqual(["one!"]);
      expect(press(m, "z", { [mod]: true }).defaultPrevented).toBe(true);
      await settle();
      expect(m.texts()).toEqual(["one"]);
      press(m, "Z", { [mod]: true, shiftKey: true });
      await settle();
      expect(m.texts()).toEqual(["one!"]);
      press(m, "z", { [mod]: true });
      await settle();
      press(m, "y", { [mod]: true });
      await settle();
      expect(m.texts()).toEqual(["one!"]);
      m.destroy();
      mounted = undefined;
    }
  });

  it.each<[string, [number, number], [number, number], "up" | "down", string[]]>([
    ["a block up", [1, 1], [1, 1], "up", ["b", "a", "c", "d"]],
    ["a block down", [1, 1], [1, 1], "down", ["a", "c", "b", "d"]],
    ["the first block up: nothing", [0, 0], [0, 0], "up", ["a", "b", "c", "d"]],
    ["the last block down: nothing", [3, 0], [3, 0], "down", ["a", "b", "c", "d"]],
    ["a run of selected blocks up", [2, 0], [1, 1], "up", ["b", "c", "a", "d"]],
    ["a run of selected blocks down", [0, 0], [1, 1], "down", ["c", "a", "b", "d"]],
  ])("moves %s, in one undo step, keeping the selection", async (_, anchor, focus, direction, after) => {
    mounted = await mountEditor([
      ["paragraph", "a"],
      ["paragraph", "b"],
      ["paragraph", "c"],
      ["paragraph", "d"],
    ]);
    const m = mounted;
    m.select(anchor, focus);
    const texts = m.texts();
    const event = press(m, direction === "up" ? "ArrowUp" : "ArrowDown", { ctrlKey: true, shiftKey: true });
    expect(event.defaultPrevented).toBe(true);
    await settle();
    expect(m.texts()).toEqual(after);
    const caret = m.caret()!;
    const now = m.texts();
    expect({ anchor: [now[caret.anchor[0]], caret.anchor[1]], focus: [now[caret.focus[0]], caret.focus[1]] }).toEqual({
      anchor: [texts[anchor[0]], anchor[1]],
      focus: [texts[focus[0]], focus[1]],
    });
    if (after.join() === texts.join()) return;
    m.wyst.undo();
    await settle();
    expect(m.texts()).toEqual(texts);
  });

  it("moves the block an argument names (by id or object)", async () => {
    const wyst = createWyst();
    const [a, b] = [wyst.insertPending("paragraph", { text: "a" }), wyst.insertPending("paragraph", { text: "b" })];
    wyst.children[0]?.destroy();
    await wyst.transact(() => undefined);
    await wyst.exec("block:move-down", { block: a!.id });
    await settle();
    expect(wyst.children.map((block) => block.textBehavior?.text)).toEqual(["b", "a"]);
    await wyst.exec("block:move-down", { block: wyst.blocks.get(b!.id) });
    await settle();
    expect(wyst.children.map((block) => block.textBehavior?.text)).toEqual(["a", "b"]);
  });
});

describe("the run of blocks a move takes", () => {
  // a, list [x, y, z], b
  const wyst = makeWyst();
  const a = addParagraph(wyst, "a");
  const list = wyst.insertPending("list");
  const [x, y, z] = ["x", "y", "z"].map((text) => addParagraph(wyst, text, list.id));
  const b = addParagraph(wyst, "b");
  const name = (block: EditorBlock) => block.textBehavior?.text ?? block.type;
  beforeAll(() => wyst.transact(() => undefined));

  it.each<[string, () => [EditorBlock, EditorBlock], string[]]>([
    ["one block", () => [y!, y!], ["y"]],
    ["siblings in either order", () => [z!, x!], ["x", "y", "z"]],
    ["a container and its child", () => [list, y!], ["list"]],
    ["a child and its container", () => [y!, list], ["list"]],
    ["from a child out to a root block", () => [y!, b], ["list", "b"]],
    ["from a root block into a child", () => [a, x!], ["a", "list"]],
  ])("%s", (_, ends, run) => {
    const [from, to] = ends().map((block) => wyst.blocks.get(block.id)!);
    expect(movingRun(from!, to!).map(name)).toEqual(run);
  });
});
