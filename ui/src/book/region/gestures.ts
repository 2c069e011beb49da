// The novel gestures: Mod-Enter makes the next scene, chapter or part, Enter in a title goes to
// the text that follows it, Backspace at the start of a place climbs back down the ladder, and a
// "* * *" line becomes a scene break on Enter. Every change is one commit, so one undo.
import { texts } from "../../i18n/texts";
import {
  extension,
  type Caret,
  type CommandContext,
  type EditorBlock,
  type Extension,
  type System,
  type Wyst,
} from "../../wyst";
import { hasOptionalTitle, regionConfigOf } from "./binding";
import { levelAbove, roleOfLevel, typeAtLevel } from "../placeLabels";
import { RegionBlock } from "./block.svelte";
import type { RegionConfig } from "./config";
import { isBodyTextBlock, type RegionCommandContext } from "./context";
import {
  childless,
  createDefaultBlock,
  createRegion,
  cutBlock,
  defaultTypeOf,
  enclosingRegion,
  firstTextBlock,
  moveAfter,
  moveInto,
  placeAfter,
  placeOf,
  previousSibling,
  selectionIn,
  siblingsOf,
  type Place,
} from "./moves";

export type GestureName = "scene" | "next";
type GestureListener = (name: GestureName) => void;

const listeners = new Set<GestureListener>();

/** Listens to the gestures the writer uses; answers the function that stops listening. */
export function onGesture(listener: GestureListener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function signalGesture(name: GestureName): void {
  for (const listener of [...listeners]) listener(name);
}

const NOT_HANDLED = false;
const SCENE_BREAK = /^\s*(?:\*\s*\*\s*\*|⁂)\s*$/u;
const BLANK = /^\s*$/u;

/** The book's levels as the gestures use them. */
class Ladder {
  readonly config: RegionConfig;
  readonly sceneLevel: number;
  readonly chapterLevel: number | undefined;

  constructor(readonly wyst: Wyst) {
    this.config = regionConfigOf(wyst);
    this.sceneLevel = this.config.maxLevel;
    this.chapterLevel = levelAbove(this.config, this.sceneLevel);
  }

  levelOf(place: RegionBlock): number {
    return place.def?.level ?? this.config.maxLevel;
  }

  isScene(place: RegionBlock): boolean {
    return this.levelOf(place) === this.sceneLevel;
  }

  isUntitledScene(block: EditorBlock): boolean {
    return block instanceof RegionBlock && this.isScene(block) && block.title === "";
  }

  /** No title, and only childless blocks of blank text (a block without text is not blank). */
  isEmptyPlace(place: RegionBlock): boolean {
    return (
      place.title === "" &&
      place.children.every(
        (child) =>
          !(child instanceof RegionBlock) &&
          childless(child) &&
          child.textBehavior !== undefined &&
          BLANK.test(child.textBehavior.text),
      )
    );
  }

  firstTarget(blocks: readonly EditorBlock[]): EditorBlock | undefined {
    return firstTextBlock(blocks, (block) => this.isUntitledScene(block));
  }

  /** Where a new place of the level goes next to the block: its own place, or after the outermost place it climbs out of. */
  insertionPoint(level: number, block: EditorBlock): Place {
    let outermost: RegionBlock | undefined;
    for (
      let parent = enclosingRegion(block);
      parent && this.levelOf(parent) >= level;
      parent = enclosingRegion(parent)
    ) {
      outermost = parent;
    }
    return outermost ? placeAfter(this.wyst, outermost) : placeOf(this.wyst, block);
  }

  /** The siblings after the block up to the first place of the level or higher. */
  followingRun(level: number, block: EditorBlock): EditorBlock[] {
    const after = siblingsOf(block).slice(block.index + 1);
    const end = after.findIndex((sibling) => sibling instanceof RegionBlock && this.levelOf(sibling) <= level);
    return end < 0 ? after : after.slice(0, end);
  }

  sceneType(): string {
    return typeAtLevel(this.config, this.sceneLevel);
  }
}

const start = (block: EditorBlock): Caret => ({ block, offset: 0 });

/** A new place of the level above wraps the place (keeping it) or its content (replacing it). */
function wrap(ladder: Ladder, place: RegionBlock, keep: boolean): boolean {
  const wyst = ladder.wyst;
  const level = levelAbove(ladder.config, ladder.levelOf(place));
  if (level === undefined) return NOT_HANDLED;
  const following = ladder.followingRun(level, place);
  void wyst.transact(() => {
    const outer = createRegion(wyst, typeAtLevel(ladder.config, level), ladder.insertionPoint(level, place));
    moveInto(wyst, outer.id, keep ? [place, ...following] : [...place.children, ...following]);
    if (!keep) place.destroy();
    return start(outer);
  });
  return true;
}

function startChapter(ladder: Ladder, block: EditorBlock, level: number): boolean {
  const wyst = ladder.wyst;
  const following = ladder.followingRun(level, block);
  void wyst.transact(() => {
    const chapter = createRegion(wyst, typeAtLevel(ladder.config, level), ladder.insertionPoint(level, block));
    moveInto(wyst, chapter.id, [block, ...following]);
    return start(chapter);
  });
  return true;
}

/**
 * A new scene at a cut: the block itself (at offset 0, or a scene break line that goes), or the
 * part of the block after the caret. Loose blocks before it since the last place become a scene too.
 */
function newScene(ladder: Ladder, block: EditorBlock, offset: number, drop: boolean): void {
  const wyst = ladder.wyst;
  const siblings = siblingsOf(block);
  const cutting = !drop && offset > 0;
  const s = block.index + (cutting ? 1 : 0);
  const parentPlace = enclosingRegion(block);
  const inScene = parentPlace !== undefined && ladder.isScene(parentPlace);
  let rest = siblings.slice(block.index + 1);
  let first = s;
  if (!inScene) {
    const place = rest.findIndex((sibling) => sibling instanceof RegionBlock);
    if (place >= 0) rest = rest.slice(0, place);
    while (first > 0 && !(siblings[first - 1] instanceof RegionBlock)) first--;
  }
  const before = inScene ? [] : siblings.slice(first, s);
  const sceneType = ladder.sceneType();
  void wyst.transact(() => {
    const taken = cutting ? [cutBlock(wyst, block, offset), ...rest] : drop ? rest : [block, ...rest];
    let place: Place = inScene ? placeAfter(wyst, parentPlace) : { parent: block.parent?.id, index: first };
    if (before.length > 0) {
      const opening = createRegion(wyst, sceneType, place);
      moveInto(wyst, opening.id, before);
      place = placeAfter(wyst, opening);
    }
    const scene = createRegion(wyst, sceneType, place);
    if (taken.length > 0) moveInto(wyst, scene.id, taken);
    const target =
      ladder.firstTarget(taken) ??
      (taken.length === 0 ? createDefaultBlock(wyst, { parent: scene.id, index: 0 }) : undefined);
    if (drop) block.destroy();
    return target && start(target);
  });
}

function dissolve(ladder: Ladder, place: RegionBlock): boolean {
  const wyst = ladder.wyst;
  const children = [...place.children];
  void wyst.transact(() => {
    moveAfter(wyst, place, children);
    const target =
      ladder.firstTarget(children) ??
      (children.length === 0 ? createDefaultBlock(wyst, placeOf(wyst, place)) : undefined);
    place.destroy();
    return target && start(target);
  });
  return true;
}

function mergeIntoPreviousChapter(ladder: Ladder, place: RegionBlock, previous: RegionBlock): boolean {
  const wyst = ladder.wyst;
  const children = place.children;
  const firstSub = children.findIndex((child) => child instanceof RegionBlock);
  const loose = firstSub < 0 ? [...children] : children.slice(0, firstSub);
  const subs = firstSub < 0 ? [] : children.slice(firstSub);
  void wyst.transact(() => {
    let targets: readonly EditorBlock[] = subs;
    if (loose.length > 0 || subs.length === 0) {
      const scene = createRegion(wyst, ladder.sceneType(), { parent: previous.id, index: previous.children.length });
      if (loose.length > 0) moveInto(wyst, scene.id, loose);
      targets = loose.length > 0 ? loose : [createDefaultBlock(wyst, { parent: scene.id, index: 0 })];
      moveAfter(wyst, scene, subs);
    } else moveInto(wyst, previous.id, subs);
    place.destroy();
    const target = ladder.firstTarget(targets);
    return target && start(target);
  });
  return true;
}

function intoBody(ladder: Ladder, place: RegionBlock): boolean {
  const wyst = ladder.wyst;
  const target = ladder.firstTarget(place.children);
  if (target) {
    void wyst.afterTick(() => void wyst.selection.setCursor(target, 0));
    return true;
  }
  void wyst.transact(() => start(createDefaultBlock(wyst, { parent: place.id, index: 0 })));
  return true;
}

/** An empty first paragraph: it goes (unless it is all the place holds) and the caret climbs to the title. */
function emptyFirstParagraph(ladder: Ladder, place: RegionBlock, block: EditorBlock): boolean | undefined {
  const wyst = ladder.wyst;
  let target = place;
  let remove = true;
  if (ladder.isUntitledScene(place)) {
    const parent = enclosingRegion(place);
    if (previousSibling(place) || !parent) return undefined;
    target = parent;
    remove = place.children.length > 1;
  }
  const caret = (): Caret => ({ block: target, offset: target.title.length });
  if (remove) void wyst.transact(() => (block.destroy(), caret()));
  else void wyst.afterTick(() => void wyst.selection.setCursor(target, target.title.length));
  return true;
}

// ---- the three keys --------------------------------------------------------------

function next(wyst: Wyst, context: RegionCommandContext): boolean {
  const ladder = new Ladder(wyst);
  const block = context.block!;
  if (block instanceof RegionBlock) {
    if (block.title !== "" || ladder.isScene(block) || hasOptionalTitle(wyst, block.regionType)) return NOT_HANDLED;
    return wrap(ladder, block, true);
  }
  if (block.splitsOnEnter === false) return NOT_HANDLED;
  const place = context.region?.block;
  if (place && ladder.isScene(place)) {
    if (ladder.isEmptyPlace(place) && levelAbove(ladder.config, ladder.sceneLevel) !== undefined)
      return wrap(ladder, place, false);
    wyst.commands.offer("region:split", context);
    return true;
  }
  if (block.type !== defaultTypeOf(wyst)) return NOT_HANDLED;
  const text = block.textBehavior?.text ?? "";
  if (BLANK.test(text) && ladder.chapterLevel !== undefined) return startChapter(ladder, block, ladder.chapterLevel);
  newScene(ladder, block, selectionIn(block)?.from ?? 0, false);
  return true;
}

function titleEnter(wyst: Wyst, context: RegionCommandContext): boolean {
  const ladder = new Ladder(wyst);
  let target = (context.block as RegionBlock).children[0];
  while (target && ladder.isUntitledScene(target)) target = (target as RegionBlock).children[0];
  if (!target || target instanceof RegionBlock || target.textBehavior === undefined) return NOT_HANDLED;
  const found = target;
  void wyst.afterTick(() => void wyst.selection.setCursor(found, 0));
  return true;
}

function backspace(wyst: Wyst, context: RegionCommandContext): boolean {
  const ladder = new Ladder(wyst);
  const block = context.block!;
  if (block instanceof RegionBlock) {
    if (block.title !== "" || ladder.isScene(block)) return NOT_HANDLED;
    if (hasOptionalTitle(wyst, block.regionType)) return intoBody(ladder, block);
    const previous = previousSibling(block);
    const level = ladder.levelOf(block);
    const mergeable =
      roleOfLevel(ladder.config, level) === "chapter" &&
      previous instanceof RegionBlock &&
      ladder.levelOf(previous) === level &&
      previous.regionType === block.regionType;
    return mergeable ? mergeIntoPreviousChapter(ladder, block, previous) : dissolve(ladder, block);
  }
  if (!isBodyTextBlock(block) || block.type !== defaultTypeOf(wyst)) return NOT_HANDLED;
  const place = context.region!.block;
  if (block.textBehavior?.text === "") {
    const result = emptyFirstParagraph(ladder, place, block);
    if (result !== undefined) return result;
  }
  if (!ladder.isScene(place)) return true;
  const previous = previousSibling(place);
  const merge = wyst.commands.entry("region:merge-previous");
  if (previous instanceof RegionBlock && ladder.levelOf(previous) === ladder.levelOf(place) && merge && context.event) {
    // The merge waits for the key to be held: a short press changes nothing.
    wyst.commandConfirm.begin(merge, context, context.event);
  }
  return true;
}

// ---- the scene break -----------------------------------------------------------

/** A "* * *" or "⁂" line after some writing since the last place. */
export function isSceneBreakLine(block: EditorBlock): boolean {
  if (block.type !== defaultTypeOf(block.wyst) || !childless(block) || !isBodyTextBlock(block)) return false;
  if (!SCENE_BREAK.test(block.textBehavior?.text ?? "")) return false;
  const siblings = siblingsOf(block);
  for (let i = block.index - 1; i >= 0 && !(siblings[i] instanceof RegionBlock); i--) {
    const sibling = siblings[i]!;
    if (sibling.wordCount > 0 || !BLANK.test(sibling.textBehavior?.text ?? "")) return true;
  }
  return false;
}

function sceneBreak(wyst: Wyst, event: InputEvent, block: EditorBlock): unknown {
  const selection = selectionIn(block);
  if (
    event.inputType !== "insertParagraph" ||
    !selection ||
    selection.from !== selection.to ||
    !wyst.selection.isCollapsed
  )
    return undefined;
  if (!isSceneBreakLine(block)) return undefined;
  signalGesture("scene");
  try {
    newScene(new Ladder(wyst), block, 0, true);
  } catch (error) {
    console.error("scene break:", error);
  }
  return wyst.BREAK;
}

/** Marks the scene break line under the caret with the hint the stylesheet shows. */
class SceneBreakHint implements System {
  #marked: HTMLElement | undefined;
  #scheduled = false;
  #stop: (() => void) | undefined;

  constructor(private readonly wyst: Wyst) {}

  start(): void {
    if (this.#stop || typeof document === "undefined") return;
    const schedule = () => {
      if (this.#scheduled) return;
      this.#scheduled = true;
      queueMicrotask(() => {
        this.#scheduled = false;
        this.#update();
      });
    };
    const unsubscribe = this.wyst.doc.subscribe(schedule);
    document.addEventListener("selectionchange", schedule);
    this.#stop = () => {
      unsubscribe();
      document.removeEventListener("selectionchange", schedule);
    };
    schedule();
  }

  #update(): void {
    const selection = this.wyst.selection;
    const block = selection.isCollapsed ? selection.anchorBlock : undefined;
    const element = block && isSceneBreakLine(block) ? block.element : undefined;
    if (element === this.#marked) return;
    this.#marked?.removeAttribute("data-scene-break");
    element?.setAttribute("data-scene-break", texts.gestures.newScene);
    this.#marked = element;
  }

  stop(): void {
    this.#stop?.();
    this.#stop = undefined;
    this.#marked?.removeAttribute("data-scene-break");
    this.#marked = undefined;
  }
}

const withRegions =
  (run: (wyst: Wyst, context: RegionCommandContext) => boolean) => (wyst: Wyst, context: CommandContext) =>
    run(wyst, context as RegionCommandContext);
const collapsedIn = (context: CommandContext) => context.isCollapsed && context.block !== undefined;

export const gesturesExtension: Extension = extension("tansel-gestures", {
  commands: {
    "tansel:next": {
      label: "The next one: scene, chapter, part",
      keys: ["Mod-Enter"],
      when: (context) =>
        collapsedIn(context) &&
        ((context as RegionCommandContext).inTitle || (context as RegionCommandContext).inBodyTextBlock),
      run: (wyst, context) => {
        const handled = next(wyst, context as RegionCommandContext);
        if (handled !== NOT_HANDLED) signalGesture("next");
        return handled;
      },
    },
    "tansel:title-enter": {
      label: "To the text that follows the title",
      keys: ["Enter"],
      when: (context) => collapsedIn(context) && (context as RegionCommandContext).inTitle,
      run: withRegions(titleEnter),
    },
    "tansel:backspace": {
      label: "Back down the ladder",
      keys: ["Backspace"],
      when: (context) => {
        const { atStartOfRegion, region } = context as RegionCommandContext;
        return collapsedIn(context) && atStartOfRegion && region !== undefined;
      },
      run: withRegions(backspace),
    },
  },
  hooks: {
    onInit: (wyst) => {
      wyst.systems.set("tansel-scene-break-hint", new SceneBreakHint(wyst));
    },
    onBeforeInput: sceneBreak,
  },
});
