// What the type menu of the caret's place offers: the book's types (those the structure refuses
// disabled, those that move the place out of its parent marked), then Enter and Leave.
import {
  formatIndex,
  type PlaceTypeDefinition,
  type PlaceTypeSet,
  type RegionEntry,
  type RegionsIndex,
} from "../../../book";
import {
  changeTypeResult,
  enterPreviousResult,
  isAcceptable,
  isEffective,
  leaveParentResult,
  movesToAnotherParent,
  structureOf,
} from "../../../book/structure";
import type { EditorBlock, Wyst } from "../../../wyst";

export interface TypeChoice {
  readonly id: string;
  readonly mark: string;
  readonly name: string;
  readonly current: boolean;
  readonly disabled: boolean;
  /** The parent the place would leave, by name. */
  readonly leaves: string | undefined;
}

export interface TypeMenuModel {
  readonly types: readonly TypeChoice[];
  /** The previous sibling place the place can enter, by name. */
  readonly enter: string | undefined;
  /** The parent place the place can leave, by name. */
  readonly leave: string | undefined;
}

/** Numbered types show their first number, others their glyph. */
export function typeMark(type: PlaceTypeDefinition): string {
  if ((type.numbering ?? "none") !== "none") return formatIndex(1, type.numberStyle ?? "arabic");
  return type.glyph ?? "·";
}

export function typeMenuModel(
  editor: Wyst,
  regions: RegionsIndex,
  entry: RegionEntry,
  types: PlaceTypeSet,
  nameOf: (entry: RegionEntry) => string,
): TypeMenuModel {
  const current = structureOf(editor);
  const id = entry.block.id;
  const choices = Object.entries(types).map(([typeId, type]): TypeChoice => {
    const isCurrent = typeId === entry.type;
    const result = isCurrent ? undefined : changeTypeResult(editor, id, typeId, current);
    const acceptable = isAcceptable(result, current);
    return {
      id: typeId,
      mark: typeMark(type),
      name: type.name || typeId,
      current: isCurrent,
      disabled: !isCurrent && !acceptable,
      leaves:
        acceptable && entry.parent && movesToAnotherParent(result, current, id) ? nameOf(entry.parent) : undefined,
    };
  });
  const siblings: readonly EditorBlock[] = entry.parent?.block.children ?? editor.children;
  const before = siblings[siblings.indexOf(entry.block) - 1];
  const previous = before ? regions.of(before) : undefined;
  return {
    types: choices,
    enter: previous && isEffective(enterPreviousResult(current, id), current) ? nameOf(previous) : undefined,
    leave: entry.parent && isEffective(leaveParentResult(current, id), current) ? nameOf(entry.parent) : undefined,
  };
}
