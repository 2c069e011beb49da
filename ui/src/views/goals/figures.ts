// What the goal components show, as plain values: the plan's rows and the settings' preview draw
// the same ring, line, numbers and pill from them.
import type { GoalLook } from "../../app/features.svelte";
import { GOAL_MAX, progressOf, type PlaceTypeSet, type Progress } from "../../book";
import { texts } from "../../i18n/texts";
import { figure } from "../../i18n/wording";

/** The line's or the gauge's filled width: at most 100 %, one decimal. */
export const filledWidth = (fraction: number): string => `${(Math.min(1, Math.max(0, fraction)) * 100).toFixed(1)}%`;

/** "1,500 / 1,000 · 150%": the words, the goal and the uncapped percentage. */
export function pillText(words: number, goal: number): string {
  return `${figure(words)} / ${figure(goal)} · ${texts.goals.pill.percent(Math.round((words / goal) * 100))}`;
}

export const goalNumbers = (goal: number): string => `/ ${figure(goal)}`;

export interface GoalRowFigures {
  /** The row ring (look `ring`); absent without a goal. */
  readonly ring?: { readonly fraction: number; readonly reached: boolean };
  /** The row line (look `line`). */
  readonly line?: { readonly width: string; readonly reached: boolean };
  /** After the word count (look `numbers`). */
  readonly numbers?: string;
  /** The pill's text while the pointer is over the row's count; none when the look shows numbers. */
  readonly pill?: string;
}

/** What a row shows of its goal in a look; nothing while goals are off. */
export function goalRowFigures(words: number, goal: number | undefined, look: GoalLook, on = true): GoalRowFigures {
  if (!on) return {};
  const progress = progressOf(words, goal);
  if (!progress) return { pill: texts.goals.pill.set };
  const { fraction, reached } = progress;
  switch (look) {
    case "ring":
      return { ring: { fraction, reached }, pill: pillText(words, progress.goal) };
    case "line":
      return { line: { width: filledWidth(fraction), reached }, pill: pillText(words, progress.goal) };
    case "numbers":
      return { numbers: goalNumbers(progress.goal) };
  }
}

/** The value of the popover's field: all its digits as one number, capped; no digits is 0. */
export function readGoalField(text: string): number {
  const digits = text.replace(/[^0-9]/g, "");
  return digits === "" ? 0 : Math.min(GOAL_MAX, Number(digits));
}

/** The popover's state line for the words against the value in the field. */
export function goalState(words: number, value: number): string {
  const progress: Progress | undefined = value > 0 ? progressOf(words, value) : undefined;
  if (!progress) return texts.goals.popover.noGoal;
  if (progress.passedBy > 0) return texts.goals.popover.passed(progress.passedBy);
  return progress.reached ? texts.goals.popover.reached : texts.goals.popover.left(progress.remaining);
}

/** The gauge under the field: empty without a value. */
export const gaugeWidth = (words: number, value: number): string => (value > 0 ? filledWidth(words / value) : "0%");

/** The sub-places named in the sum hint: their one type's plural, else "sections". */
export function sumPlural(typeIds: readonly string[], types: PlaceTypeSet): string {
  const distinct = new Set(typeIds);
  if (distinct.size !== 1) return texts.goals.popover.sections;
  const [only] = distinct;
  return types[only!]?.plural ?? texts.structure.fallbackPlural;
}

export const POPOVER_WIDTH = 248;

export interface PopoverBox {
  /** The plan panel's width. */
  readonly panelWidth: number;
  /** The plan's bottom, in the panel's coordinates like the rest. */
  readonly planBottom: number;
  readonly rowTop: number;
  readonly rowBottom: number;
  /** The right edge of the row's word count. */
  readonly countRight: number;
  /** The popover's own height. */
  readonly height: number;
}

/** Below the row unless that passes the plan's bottom, then above it; kept inside the panel. */
export function popoverPlacement(box: PopoverBox): { left: number; top: number } {
  const left = Math.max(4, Math.min(box.panelWidth - 252, box.countRight - 244));
  const below = box.rowBottom + 4;
  const top = below + box.height > box.planBottom - 8 ? box.rowTop - 4 - box.height : below;
  return { left, top };
}
