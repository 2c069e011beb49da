// The region commands: create, split, close, merge, dissolve, leave, move, promote, demote and
// visit regions. Each plans from the mirrored blocks, moves tree nodes and commits once, so that
// one undo takes the whole change back.
import {
  TextBehavior,
  type Caret,
  type CommandContext,
  type CommandDefinition,
  type ConfirmOption,
  type EditorBlock,
  type SlashCommand,
  type Wyst,
} from "../../wyst";
import { RegionBlock } from "./block.svelte";
import type { RegionConfig, RegionTypeDefinition } from "./config";
import { regionContext, targetRegion, type RegionCommandContext } from "./context";
import {
  childless,
  createDefaultBlock,
  createRegion,
  cutBlock,
  defaultTypeOf,
  enclosingRegion,
  firstTextBlock,
  isEmptyDefaultBlock,
  selectionIn,
  moveAfter,
  moveInto,
  placeAfter,
  placeOf,
  previousSibling,
  siblingsOf,
} from "./moves";
import { fillRegionLabel, regionsOf, type RegionEntry } from "./regions.svelte";
import { regionText, type RegionTextOverrides, type TextParams } from "./texts";

type Run = CommandDefinition["run"];
const ctx = (context: CommandContext) => context as RegionCommandContext;

// ---- types and levels ----------------------------------------------------------

function typesBy(config: RegionConfig, keep: (type: RegionTypeDefinition) => boolean): RegionTypeDefinition[] {
  return [...config.types.values()].filter(keep);
}

/** The first declared among the shallowest (or deepest) of the types. */
function pick(types: RegionTypeDefinition[], shallowest: boolean): RegionTypeDefinition | undefined {
  let best: RegionTypeDefinition | undefined;
  for (const type of types) {
    if (!best || (shallowest ? type.level < best.level : type.level > best.level)) best = type;
  }
  return best;
}

function regionLevel(config: RegionConfig, region: RegionBlock): number {
  return region.def?.level ?? config.maxLevel;
}

// ---- where regions may be made and closed ---------------------------------------

/** Never in a title; at the top level, or directly in a region's body. */
export function mayCreateAt(block: EditorBlock): boolean {
  return !(block instanceof RegionBlock) && (!block.parent || block.parent instanceof RegionBlock);
}

const CLOSE_MARKER = /^::: *$/;

/** The regions a marker block may close, innermost first. */
export function regionsToClose(block: EditorBlock): RegionBlock[] {
  const marker =
    block.type === defaultTypeOf(block.wyst) && childless(block) && CLOSE_MARKER.test(block.textBehavior?.text ?? "");
  if (!(isEmptyDefaultBlock(block) || marker) || !(block.parent instanceof RegionBlock)) return [];
  return block.parents.filter((parent): parent is RegionBlock => parent instanceof RegionBlock);
}

/** The create command's type when none is given. */
function defaultChoice(config: RegionConfig, enclosing: RegionBlock | undefined): string {
  if (!enclosing) return config.defaultType;
  const level = regionLevel(config, enclosing);
  const deeper = pick(
    typesBy(config, (type) => type.level > level),
    true,
  );
  const atOrAbove = pick(
    typesBy(config, (type) => type.level <= level),
    false,
  );
  return (deeper ?? atOrAbove)?.id ?? config.defaultType;
}

/** Climbs from the enclosing region while its parent region is at least as deep as the level. */
function siblingAnchor(config: RegionConfig, enclosing: RegionBlock, level: number): RegionBlock {
  let anchor = enclosing;
  while (anchor.parent instanceof RegionBlock && regionLevel(config, anchor.parent) >= level) anchor = anchor.parent;
  return anchor;
}

const blocksAfter = (block: EditorBlock) => siblingsOf(block).slice(block.index + 1);

/** The blocks after the block, then after each region from the inner one up to (not including) the outer one. */
function blocksBelow(block: EditorBlock, inner: RegionBlock, outer: RegionBlock): EditorBlock[] {
  const moving = blocksAfter(block);
  for (let region: RegionBlock | undefined = inner; region && region !== outer; region = enclosingRegion(region)) {
    moving.push(...blocksAfter(region));
  }
  return moving;
}

// ---- carets --------------------------------------------------------------------

function rememberedCaret(context: CommandContext): Caret | undefined {
  const selection = selectionIn(context.block);
  return context.isCollapsed && context.block && selection
    ? { block: context.block, offset: selection.from }
    : undefined;
}

const start = (block: EditorBlock): Caret => ({ block, offset: 0 });

/** Runs the change as a typed shortcut's second step when the block takes them, else as an edit. */
async function applyAt(wyst: Wyst, block: EditorBlock, change: () => Caret): Promise<void> {
  if (!block.transformsEnabled || !block.textBehavior?.selection) {
    await wyst.transact(change);
    return;
  }
  let caret: Caret | undefined;
  await wyst.shortcut(block, "", () => {
    caret = change();
  });
  const live = caret && wyst.blocks.get(caret.block.id);
  if (live) wyst.selection.setCursor(live, caret!.offset);
}

/** After the next render, the caret at the start of the region's first text block (else the end of its title), centred. */
async function visit(wyst: Wyst, entry: RegionEntry): Promise<void> {
  await wyst.nextTick();
  const region = wyst.blocks.get(entry.block.id) as RegionBlock | undefined;
  if (!region) return;
  const target = firstTextBlock(region.children);
  if (target) wyst.selection.setCursor(target, 0);
  else wyst.selection.setCursor(region, region.title.length);
  (target ?? region).element?.scrollIntoView({ block: "center" });
}

// ---- the merge plan ------------------------------------------------------------

type MergePlan = { kind: "merge"; into: RegionBlock } | { kind: "dissolve" } | undefined;

function mergePlan(config: RegionConfig, region: RegionBlock): MergePlan {
  const previous = previousSibling(region);
  if (previous instanceof RegionBlock && regionLevel(config, previous) === regionLevel(config, region)) {
    return { kind: "merge", into: previous };
  }
  return previous || region.parent instanceof RegionBlock ? { kind: "dissolve" } : undefined;
}

const titleOf = (entry: RegionEntry) => entry.title || entry.label || entry.type;

function mergeRegion(wyst: Wyst, config: RegionConfig, region: RegionBlock, remembered: Caret | undefined): boolean {
  const plan = mergePlan(config, region);
  if (!plan) return false;
  const children = [...region.children];
  void wyst.transact(() => {
    if (plan.kind === "merge") moveInto(wyst, plan.into.id, children);
    else moveAfter(wyst, region, children);
    region.destroy();
    if (remembered && remembered.block !== region) return remembered;
    const first = firstTextBlock(children);
    if (first) return start(first);
    return plan.kind === "merge" ? { block: plan.into, offset: plan.into.title.length } : undefined;
  });
  return true;
}

// ---- the extension's commands --------------------------------------------------

export interface RegionCommandSet {
  readonly commands: Record<string, CommandDefinition>;
  readonly slashCommands: SlashCommand[];
  /** The ":::" gestures, for the extension's `onBeforeInput`. */
  readonly onBeforeInput: (wyst: Wyst, event: InputEvent, block: EditorBlock) => unknown;
  readonly commandContext: (wyst: Wyst, context: CommandContext) => Record<string, unknown>;
}

export function regionCommands(config: RegionConfig, overrides: RegionTextOverrides): RegionCommandSet {
  const text = (key: Parameters<typeof regionText>[1], params?: TextParams) => regionText(overrides, key, params);
  const fail = (message: string) => {
    console.warn(message);
    return false;
  };
  const levelOf = (region: RegionBlock) => regionLevel(config, region);
  const entryOf = (wyst: Wyst, region: RegionBlock) => regionsOf(wyst)?.of(region);

  // ---- split

  const split: Run = (wyst, context) => {
    const block = context.block!;
    const offset = selectionIn(block)?.from ?? 0;
    const enclosing = enclosingRegion(block);
    const type = enclosing?.def ? enclosing.regionType : config.defaultType;
    const siblings = siblingsOf(block);
    let taken = siblings.slice(block.index);
    if (!enclosing) {
      const next = taken.findIndex((candidate) => candidate instanceof RegionBlock);
      if (next >= 0) taken = taken.slice(0, next);
    }
    void wyst.transact(() => {
      const cut = offset > 0 ? cutBlock(wyst, block, offset) : block;
      const moving = offset > 0 ? [cut, ...taken.slice(1)] : taken;
      const region = createRegion(wyst, type, enclosing ? placeAfter(wyst, enclosing) : placeOf(wyst, block));
      moveInto(wyst, region.id, moving);
      return start(cut);
    });
    return true;
  };

  // ---- insert

  const insert: Run = (wyst, context, args) => {
    const data = (args ?? {}) as { type?: unknown; at?: unknown; index?: unknown; title?: unknown; fields?: unknown };
    const at = data.at ?? "after";
    if (at !== "after" && at !== "before" && at !== "inside") {
      return fail(`region:insert: "at" must be "after", "before" or "inside", got ${JSON.stringify(at)}`);
    }
    const region = targetRegion(wyst, ctx(context), args)?.block;
    const given = typeof data.type === "string" ? data.type : undefined;
    const props = { title: data.title, fields: data.fields };
    if (given !== undefined && !config.types.has(given))
      return fail(`region:insert: region type "${given}" is not declared`);
    if (at === "inside") {
      if (!region) return fail(`region:insert: at "inside" needs a region (none given, none holds the caret)`);
      const level = levelOf(region);
      const deeper = typesBy(config, (type) => type.level > level);
      if (deeper.length === 0) {
        return fail(
          `region:insert: no region type is deeper than "${region.regionType}" (level ${level}): nothing can be nested in it`,
        );
      }
      const type = given !== undefined ? config.types.get(given)! : pick(deeper, true)!;
      if (type.level <= level) {
        return fail(
          `region:insert: "${type.id}" (level ${type.level}) cannot be nested in "${region.regionType}" (level ${level}): a sub-region must be deeper`,
        );
      }
      const count = region.children.length;
      const index =
        typeof data.index === "number" && Number.isFinite(data.index)
          ? Math.max(0, Math.min(count, Math.trunc(data.index)))
          : count;
      void wyst.transact(() => void createRegion(wyst, type.id, { parent: region.id, index }, props));
      return true;
    }
    const type = given ?? (region?.def ? region.regionType : config.defaultType);
    const anchor = region ?? topLevelOf(context.block);
    void wyst.transact(() => {
      const place = anchor
        ? at === "after"
          ? placeAfter(wyst, anchor)
          : placeOf(wyst, anchor)
        : { parent: undefined, index: at === "after" ? wyst.tree.roots().length : 0 };
      createRegion(wyst, type, place, props);
    });
    return true;
  };

  // ---- create

  const createOptions = (context: CommandContext): ConfirmOption[] => {
    const block = context.block;
    if (!block) return [];
    const wyst = context.wyst;
    const enclosing = enclosingRegion(block);
    const level = enclosing ? levelOf(enclosing) : 0;
    const here = typesBy(config, (type) => type.level > level).map((type) => ({
      id: type.id,
      type: type.id,
      group: text("groupHere"),
      label: text("createOption", { name: type.name }),
      detail: prefixOfNew(wyst, type, block, enclosing, true),
    }));
    if (!enclosing) return here;
    const own = enclosing.def ? [enclosing.def] : [];
    const next = [...own, ...typesBy(config, (type) => type.level <= level && type !== enclosing.def)].map((type) => ({
      id: `next:${type.id}`,
      type: type.id,
      group: text("groupNext"),
      label: text("createNext", { name: type.name }),
      detail: prefixOfNew(wyst, type, block, enclosing, false),
    }));
    return [...here, ...next];
  };

  /** The label prefix a region of the type would get when created at the block. */
  const prefixOfNew = (
    wyst: Wyst,
    type: RegionTypeDefinition,
    block: EditorBlock,
    enclosing: RegionBlock | undefined,
    nested: boolean,
  ) => {
    const regions = regionsOf(wyst);
    const anchor = nested || !enclosing ? undefined : siblingAnchor(config, enclosing, type.level);
    const parent = nested ? enclosing : anchor && enclosingRegion(anchor);
    let index: number | undefined;
    if (type.numbering === "document") {
      const order = documentOrder(wyst);
      const at = order.get(block) ?? 0;
      index =
        1 +
        (regions?.list.filter((entry) => entry.type === type.id && (order.get(entry.block) ?? Infinity) < at).length ??
          0);
    } else if (type.numbering === "parent") {
      const upTo = anchor ? anchor.index + 1 : block.index;
      const siblings = siblingsOf(anchor ?? block).slice(0, upTo);
      index = 1 + siblings.filter((sibling) => sibling instanceof RegionBlock && sibling.regionType === type.id).length;
    }
    const parentPath = (parent && regions?.of(parent)?.path) ?? [];
    const path = [...parentPath, ...(index === undefined ? [] : [index])].join(".");
    return fillRegionLabel(type.label, {
      index: index === undefined ? "" : String(index),
      path,
      title: "",
      type: type.id,
      level: String(type.level),
    });
  };

  const create: Run = (wyst, context, args) => {
    const block = context.block;
    if (!block || !mayCreateAt(block)) return false;
    const enclosing = enclosingRegion(block);
    const given = (args as { type?: unknown } | undefined)?.type;
    const typeId = typeof given === "string" ? given : defaultChoice(config, enclosing);
    const type = config.types.get(typeId);
    if (!type) return fail(`region:create: region type "${typeId}" is not declared`);
    const placeholder =
      block.type === defaultTypeOf(wyst) &&
      childless(block) &&
      ["", ":::", "::: "].includes(block.textBehavior?.text ?? "");
    void applyAt(wyst, block, () => {
      let region: RegionBlock;
      if (!enclosing || type.level > levelOf(enclosing)) {
        region = createRegion(wyst, type.id, placeholder ? placeOf(wyst, block) : placeAfter(wyst, block));
        createDefaultBlock(wyst, { parent: region.id, index: 0 });
      } else {
        const anchor = siblingAnchor(config, enclosing, type.level);
        const moving = blocksBelow(block, enclosing, anchor);
        region = createRegion(wyst, type.id, placeAfter(wyst, anchor));
        if (moving.length > 0) moveInto(wyst, region.id, moving);
        else createDefaultBlock(wyst, { parent: region.id, index: 0 });
      }
      if (placeholder) block.destroy();
      return start(region);
    });
    return true;
  };

  // ---- close

  const closeOptions = (context: CommandContext): ConfirmOption[] =>
    (context.block ? regionsToClose(context.block) : []).map((region) => {
      const entry = entryOf(context.wyst, region);
      const prefix = entry?.prefix ?? "";
      return {
        id: region.id,
        region: region.id,
        label: text("closeOption", { name: region.def?.name ?? region.regionType, prefix, title: region.title }),
        detail: prefix,
      };
    });

  const close: Run = (wyst, context, args) => {
    const block = context.block;
    const offered = block ? regionsToClose(block) : [];
    const given = (args as { region?: unknown } | undefined)?.region;
    const chosen = given === undefined ? offered[0] : offered.find((region) => region.id === given || region === given);
    if (!block || !chosen) return false;
    const moving = blocksBelow(block, enclosingRegion(block)!, chosen);
    // The regions inside the chosen one lose what follows them: it moves out, after the chosen one.
    void applyAt(wyst, block, () => {
      moveAfter(wyst, chosen, moving);
      let target = firstTextBlock(moving);
      if (!target) {
        const last = moving[moving.length - 1];
        target = createDefaultBlock(wyst, last ? placeAfter(wyst, last) : placeAfter(wyst, chosen));
      }
      block.destroy();
      return start(target);
    });
    return true;
  };

  // ---- merge

  const mergeLabel = (region: RegionBlock | undefined, forward: boolean) => (context: CommandContext) => {
    const wyst = context.wyst;
    const plan = region && mergePlan(config, region);
    const entry = region && entryOf(wyst, region);
    if (plan?.kind === "merge") {
      const target = forward ? entry : entryOf(wyst, plan.into);
      if (target) return text(forward ? "mergeNext" : "mergePrevious", { title: titleOf(target) });
    }
    if (plan?.kind === "dissolve" && entry) return text("dissolve", { title: titleOf(entry) });
    return text(forward ? "mergeNextGeneric" : "mergePreviousGeneric");
  };

  const nextMergeRegion = (wyst: Wyst, context: RegionCommandContext, args: unknown): RegionBlock | undefined => {
    const given = (args as { region?: unknown } | undefined)?.region;
    if (given !== undefined && given !== null) {
      const region = targetRegion(wyst, context, args)?.block;
      const next = region && siblingsOf(region)[region.index + 1];
      return next instanceof RegionBlock ? next : undefined;
    }
    if (context.nextBoundaryRegion) return context.nextBoundaryRegion.block;
    const region = context.region?.block;
    const after = region && siblingsOf(region)[region.index + 1];
    return after instanceof RegionBlock ? after : undefined;
  };

  const holdMessages = {
    hold: ({ keys, label }: { keys?: string; label?: string }) =>
      text("hold", { keys: keys ?? "", label: label ?? "" }),
  };

  // ---- moves within the outline

  const demote: Run = (wyst, context, args) => {
    const region = targetRegion(wyst, ctx(context), args)?.block;
    if (!region?.def) return false;
    const level = levelOf(region);
    const deeper = typesBy(config, (type) => type.level === level + 1)[0];
    const previous = previousSibling(region);
    if (!deeper || !(previous instanceof RegionBlock) || levelOf(previous) >= level + 1) return false;
    const leaving = region.children.filter((child) => child instanceof RegionBlock && levelOf(child) <= level + 1);
    const remembered = rememberedCaret(context);
    void wyst.transact(() => {
      region.setRegionType(deeper.id, { commit: false });
      moveInto(wyst, previous.id, [region]);
      moveAfter(wyst, region, leaving);
      return remembered;
    });
    return true;
  };

  const promote: Run = (wyst, context, args) => {
    const region = targetRegion(wyst, ctx(context), args)?.block;
    const parent = region && enclosingRegion(region);
    if (!region || !parent) return false;
    const shallower = typesBy(config, (type) => type.level === levelOf(region) - 1)[0];
    if (!shallower) return false;
    const following = blocksAfter(region);
    const remembered = rememberedCaret(context);
    void wyst.transact(() => {
      moveInto(wyst, region.id, following);
      region.setRegionType(shallower.id, { commit: false });
      moveAfter(wyst, parent, [region]);
      return remembered;
    });
    return true;
  };

  const move =
    (direction: "up" | "down"): Run =>
    (wyst, context, args) => {
      const region = targetRegion(wyst, ctx(context), args)?.block;
      if (!region) return false;
      const siblings = siblingsOf(region);
      const step = direction === "up" ? -1 : 1;
      let other: EditorBlock | undefined;
      for (let i = region.index + step; i >= 0 && i < siblings.length; i += step) {
        if (siblings[i] instanceof RegionBlock) {
          other = siblings[i];
          break;
        }
      }
      if (!(other instanceof RegionBlock) || levelOf(other) !== levelOf(region)) return false;
      const [earlier, later] = direction === "up" ? [other, region] : [region, other];
      const beforeLater = siblings[later.index - 1]!;
      const remembered = rememberedCaret(context);
      void wyst.transact(() => {
        wyst.tree.getNodeByID(later.id)?.moveBefore(wyst.tree.getNodeByID(earlier.id)!);
        if (beforeLater !== earlier) moveAfter(wyst, beforeLater, [earlier]);
        return remembered;
      });
      return true;
    };

  const exit: Run = (wyst, context, args) => {
    const region = targetRegion(wyst, ctx(context), args)?.block;
    if (!region) return false;
    const block = context.block;
    const last = region.children[region.children.length - 1];
    const reuse = block !== undefined && block === last && isEmptyDefaultBlock(block);
    void wyst.transact(() => {
      if (reuse) {
        moveAfter(wyst, region, [block]);
        return start(block);
      }
      return start(createDefaultBlock(wyst, placeAfter(wyst, region)));
    });
    return true;
  };

  const unwrap: Run = (wyst, context, args) => {
    const region = targetRegion(wyst, ctx(context), args)?.block;
    if (!region) return false;
    const remembered = rememberedCaret(context);
    const children = [...region.children];
    void wyst.transact(() => {
      let titleBlock: EditorBlock | undefined;
      if (region.title !== "") {
        const place = placeOf(wyst, region);
        titleBlock = wyst.insertPending(defaultTypeOf(wyst), { delta: region.titleRuns }, place.parent, place.index);
      }
      moveAfter(wyst, titleBlock ?? region, children);
      region.destroy();
      if (remembered && remembered.block !== region) return remembered;
      if (remembered && titleBlock) return { block: titleBlock, offset: remembered.offset };
      const first = titleBlock ?? firstTextBlock(children);
      return first && start(first);
    });
    return true;
  };

  // ---- visiting

  const go =
    (find: (wyst: Wyst, context: RegionCommandContext, args: unknown) => RegionEntry | undefined): Run =>
    (wyst, context, args) => {
      const entry = find(wyst, ctx(context), args);
      if (!entry) return false;
      void visit(wyst, entry);
      return true;
    };
  const given = (args: unknown) => (args as { region?: unknown } | undefined)?.region != null;

  const commands: Record<string, CommandDefinition> = {
    "region:split": {
      label: text("split"),
      keys: ["Mod-Enter"],
      when: (context) => context.isCollapsed && ctx(context).inBodyTextBlock && context.block?.splitsOnEnter !== false,
      run: split,
    },
    "region:insert": { label: text("insert"), run: insert },
    "region:create": {
      label: text("create"),
      when: (context) => context.block !== undefined && mayCreateAt(context.block),
      confirm: {
        strategy: "choose",
        options: createOptions,
        footer: text("chooserFooter"),
        messages: { choose: ({ options = [] }) => text("chooser", { count: options.length }) },
      },
      run: create,
    },
    "region:close": {
      label: text("closeCommand"),
      when: (context) => context.block !== undefined && regionsToClose(context.block).length > 0,
      confirm: {
        strategy: "choose",
        options: closeOptions,
        footer: text("closeFooter"),
        messages: { choose: ({ options = [] }) => text("closeChooser", { count: options.length }) },
      },
      run: close,
    },
    "region:merge-previous": {
      label: (context) => mergeLabel(targetRegion(context.wyst, ctx(context), undefined)?.block, false)(context),
      keys: ["Backspace", "Shift-Backspace"],
      when: (context) => {
        const { atStartOfRegion, region } = ctx(context);
        return (
          context.isCollapsed &&
          atStartOfRegion &&
          region !== undefined &&
          mergePlan(config, region.block) !== undefined
        );
      },
      confirm: { strategy: "hold", target: (context) => ctx(context).region?.block.element, messages: holdMessages },
      run: (wyst, context, args) => {
        const region = targetRegion(wyst, ctx(context), args)?.block;
        return region ? mergeRegion(wyst, config, region, rememberedCaret(context)) : false;
      },
    },
    "region:merge-next": {
      label: (context) => mergeLabel(nextMergeRegion(context.wyst, ctx(context), undefined), true)(context),
      keys: ["Delete"],
      when: (context) => {
        const boundary = ctx(context).nextBoundaryRegion;
        return context.isCollapsed && boundary !== undefined && mergePlan(config, boundary.block) !== undefined;
      },
      confirm: {
        strategy: "hold",
        target: (context) => ctx(context).nextBoundaryRegion?.block.element,
        messages: holdMessages,
      },
      run: (wyst, context, args) => {
        const region = nextMergeRegion(wyst, ctx(context), args);
        return region ? mergeRegion(wyst, config, region, rememberedCaret(context)) : false;
      },
    },
    "region:exit": {
      label: text("exit"),
      keys: ["Mod-Shift-Enter"],
      when: (context) => context.isCollapsed && ctx(context).region !== undefined,
      run: exit,
    },
    "region:demote": { label: text("demote"), keys: ["Tab"], when: (context) => ctx(context).inTitle, run: demote },
    "region:promote": {
      label: text("promote"),
      keys: ["Shift-Tab"],
      when: (context) => ctx(context).inTitle,
      run: promote,
    },
    "region:unwrap": { label: text("unwrap"), when: (context) => ctx(context).region !== undefined, run: unwrap },
    "region:move": {
      label: text("move"),
      when: (context) => ctx(context).region !== undefined,
      run: (wyst, context, args) => {
        const direction = (args as { direction?: unknown } | undefined)?.direction;
        if (direction !== "up" && direction !== "down")
          return fail(`region:move: data.direction must be "up" or "down"`);
        return move(direction)(wyst, context, args);
      },
    },
    "region:move-up": { label: text("moveUp"), when: (context) => ctx(context).region !== undefined, run: move("up") },
    "region:move-down": {
      label: text("moveDown"),
      when: (context) => ctx(context).region !== undefined,
      run: move("down"),
    },
    "region:next": {
      label: text("next"),
      run: go((wyst, context, args) => {
        const entry = given(args) ? targetRegion(wyst, context, args) : undefined;
        return entry ? regionsOf(wyst)?.next(entry) : context.nextRegion;
      }),
    },
    "region:prev": {
      label: text("prev"),
      run: go((wyst, context, args) => {
        const entry = targetRegion(wyst, context, args);
        return entry && regionsOf(wyst)?.prev(entry);
      }),
    },
    "region:parent": {
      label: text("parent"),
      run: go((wyst, context, args) => targetRegion(wyst, context, args)?.parent),
    },
  };

  const slashCommands: SlashCommand[] = [...config.types.values()].map((type) => ({
    title: text("slash", { name: type.name }),
    icon: "§",
    group: "structure",
    aliases: [type.id, "region"],
    when: (_wyst, block) => {
      const enclosing = enclosingRegion(block);
      return mayCreateAt(block) && (!enclosing || type.level > levelOf(enclosing));
    },
    run: (wyst) => wyst.exec("region:create", { type: type.id }),
  }));

  /** The ":::" gestures: Enter on a marker line closes, a space after ":::" opens the chooser. */
  const onBeforeInput = (wyst: Wyst, event: InputEvent, block: EditorBlock): unknown => {
    const selection = selectionIn(block);
    if (!selection || selection.from !== selection.to || !wyst.selection.isCollapsed) return undefined;
    const value = block.textBehavior?.text ?? "";
    if (event.inputType === "insertParagraph" && selection.from === value.length && CLOSE_MARKER.test(value)) {
      const offered = regionsToClose(block);
      if (offered.length === 1) {
        close(wyst, wyst.commands.context(), undefined);
        return wyst.BREAK;
      }
      if (offered.length > 1) {
        wyst.selection.sync();
        return wyst.commands.offer("region:close") ? wyst.BREAK : undefined;
      }
      return undefined;
    }
    const opensChooser =
      event.inputType === "insertText" &&
      event.data === " " &&
      value === ":::" &&
      selection.from === 3 &&
      block.type === defaultTypeOf(wyst) &&
      childless(block) &&
      mayCreateAt(block);
    if (!opensChooser) return undefined;
    const typed = block.textBehavior;
    if (!(typed instanceof TextBehavior)) return undefined;
    void wyst
      .transact(() => typed.insert(3, " "), { caret: { block, offset: 4 } })
      .then(async () => {
        await wyst.nextTick();
        wyst.selection.sync();
        wyst.commands.offer("region:create");
      });
    return wyst.BREAK;
  };

  return {
    commands,
    slashCommands,
    onBeforeInput,
    commandContext: (wyst, context) => ({ ...regionContext(wyst, context) }),
  };
}

/** The top-level block that holds the block. */
function topLevelOf(block: EditorBlock | undefined): EditorBlock | undefined {
  let at = block;
  while (at?.parent) at = at.parent;
  return at;
}

/** Every block's place in document order. */
function documentOrder(wyst: Wyst): Map<EditorBlock, number> {
  const order = new Map<EditorBlock, number>();
  const walk = (blocks: readonly EditorBlock[]) => {
    for (const block of blocks) {
      order.set(block, order.size);
      walk((block as { children?: readonly EditorBlock[] }).children ?? []);
    }
  };
  walk(wyst.children);
  return order;
}
