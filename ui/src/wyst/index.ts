// The block editor engine's public surface.
export { Wyst, type WystOptions, type System, type TabMode } from "./wyst.svelte";
export {
  EditorBlock,
  ContainerBlock,
  resolveAmong,
  typeOfNode,
  type BlockClass,
  type BlockPredicate,
  type BlockSelection,
  type DOMPoint,
  type Props,
  type RequiredParent,
  type TextBehaviorLike,
} from "./block.svelte";
export { extension, type Extension, type ExtensionFields, type Hook, type Action, type TextStyle } from "./extension";
export { Pulse, PulseEvent, compilePattern, isTopic, type PulseListener, type PulseOptions } from "./pulse";
export {
  CommandRegistry,
  type CommandContext,
  type CommandContextProvider,
  type CommandDefinition,
  type CommandDescriptor,
  type CommandEntry,
} from "./commands";
export {
  CommandConfirm,
  PendingCommand,
  type CommandConfirmOptions,
  type ConfirmClock,
  type ConfirmOption,
  type ConfirmRecord,
  type OptionDescriptor,
} from "./keys/confirm.svelte";
export { chordOfEvent, chordText, detectPlatform, displayChord, isReserved, parseChord, type Chord, type Platform } from "./keys/chords";
export { moveBlocks } from "./keys/core";
export { EditorSelection } from "./selection.svelte";
export { SILENT_ORIGIN, type CommitOptions } from "./history.svelte";
export {
  bookmarkPoint,
  caretBookmark,
  resolvePoint,
  restoreBookmark,
  takeBookmark,
  type BookmarkPoint,
  type Caret,
  type SelectionBookmark,
} from "./bookmarks";
export { UID_ORIGIN, UidIndex, swapUids, uidToKeep, writeUid } from "./uids";
export { compareTreeIds, type BlockId } from "./ids";
export { countWords } from "./words";
export type { JsonDocument, JsonBlock, EngineSerializer } from "./serializers";
export { readPendingTreeChanges, type PendingTreeChanges } from "./pending";
export { placeholderSettings, type PlaceholderSettings, type PlaceholderOption } from "./placeholders";
export type { History } from "./history.svelte";
