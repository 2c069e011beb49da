// The block editor engine's public surface.
export { Wyst, type ErrorSink, type WystOptions, type System, type TabMode } from "./wyst.svelte";
export {
  EditorBlock,
  ContainerBlock,
  resolveAmong,
  typeOfNode,
  type BlockClass,
  type ContentRule,
  type HtmlRule,
  type ItemWriterOptions,
  type MarkdownRule,
  type ReaderContext,
  type BlockPredicate,
  type BlockSelection,
  type DOMPoint,
  type Props,
  type RequiredParent,
  type TextBehaviorLike,
} from "./block.svelte";
export {
  CLIPBOARD_FORMAT,
  extension,
  type Action,
  type Extension,
  type ExtensionFields,
  type Fragment,
  type FragmentItem,
  type Hook,
  type HookName,
  type Hooks,
  type InputRule,
  type InputRuleSelection,
  type MarkHtmlRule,
  type MarkDefinition,
  type PasteFileHandler,
  type PasteInterpreter,
  type SlashCommand,
  type SplitRecord,
  type TextStyle,
} from "./extension";
export { escapeHtml, runsToHtml } from "./html";
export {
  codeSpan,
  delimiterFlanking,
  escapeLineStart,
  escapeMarkdownText,
  linkDestination,
  runsToMarkdown,
  type MarkdownOptions,
} from "./markdown";
export { defaultForms, itemHtml, itemMarkdown, plainText, wholeItem } from "./forms";
export { richTextExtension, richTextMarks, selectedSpans, toggleMark } from "./marks/richText";
export {
  characterBefore,
  markdownShortcutsExtension,
  replaceTyped,
  typesInCode,
  typographyExtension,
  type TypedReplacement,
} from "./marks/shortcuts";
export { baseKeymap, INPUT_COMMANDS } from "./keys/base";
export type { EditArgs, EditCommand } from "./editing";
export { Pulse, PulseEvent, compilePattern, isTopic, type PulseListener, type PulseOptions } from "./pulse";
export {
  CommandRegistry,
  type BaseArgs,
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
export {
  chordOfEvent,
  chordText,
  detectPlatform,
  displayChord,
  isReserved,
  parseChord,
  type Chord,
  type Platform,
} from "./keys/chords";
export { moveBlocks } from "./keys/core";
export { EditorSelection } from "./selection.svelte";
export { SILENT_ORIGIN, type CommitOptions, type TransactOptions } from "./history.svelte";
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
export { UID_ORIGIN, UidIndex, repairTreeUids, swapUids, uidToKeep, writeUid } from "./uids";
export { compareTreeIds, type BlockId } from "./ids";
export { countWords } from "./words";
export type { JsonDocument, JsonBlock, EngineSerializer } from "./serializers";
export { lastTextLine } from "./serializers";
export { readPendingTreeChanges, type PendingTreeChanges } from "./pending";
export { placeholderSettings, type PlaceholderSettings, type PlaceholderOption } from "./placeholders";
export type { History } from "./history.svelte";
export { TextBehavior, TextBlock, type TextProps } from "./text.svelte";
export { Paragraph, paragraphExtension } from "./blocks/paragraph";
export { Heading, headingExtension, headingLevel } from "./blocks/heading.svelte";
export { ListBlock, ListItem } from "./blocks/list/blocks.svelte";
export { listExtension, listItemExtension } from "./blocks/list/extension";
export { LIST, LIST_ITEM, listKind, validStart, type ListKind } from "./blocks/list/kinds";
export type { MarkdownListContext } from "./blocks/list/markdown";
export type { HtmlListContext } from "./blocks/list/html";
export { DEFAULT_DASH, DIALOGUE, Dialogue, defaultDialogueExtension, dialogueExtension } from "./blocks/dialogue";
export { BLOCKQUOTE, Quote, quoteContent, quoteExtension } from "./blocks/quote";
export { CALLOUT, Callout, calloutExtension } from "./blocks/callout.svelte";
export { CALLOUT_VARIANTS, calloutIcon, calloutVariant, type CalloutVariant } from "./blocks/callout-variants";
export { CODE, Code, codeExtension, codeFence } from "./blocks/code.svelte";
export { CODE_LANGUAGES } from "./blocks/code-languages";
export { TOGGLE, Toggle, toggleExtension, toggleExtent } from "./blocks/toggle.svelte";
export { DIVIDER, Divider, dividerExtension, insertDivider, placeDivider } from "./blocks/divider";
export {
  FileBlock,
  ImageBlock,
  MediaBlock,
  VideoBlock,
  fileExtension,
  imageExtension,
  insertMedia,
  uploadFile,
  videoExtension,
  type MediaType,
} from "./blocks/media";
export {
  Files,
  type FilesConfig,
  type IndexEntry,
  type EmbeddedAsset,
  type SystemClipboard,
  type DroppedFile,
} from "./assets/files.svelte";
export {
  ASSETS_MAP,
  DocumentBlobStore,
  MemoryBlobStore,
  type AssetMeta,
  type BlobStore,
  type BlobStoreContext,
} from "./assets/blob-store";
export {
  MemoryOutbox,
  retryDelay,
  retrySettings,
  type Outbox,
  type OutboxRecord,
  type UploadHost,
} from "./assets/uploads.svelte";
export * from "./assets/references";
export { hasText, htmlBlocks, inlineHtml, inlineMarkdown, interruptsParagraph, markdownBlocks } from "./blocks/readers";
export {
  collapsedCaret,
  contextCaret,
  dropTyped,
  kindKey,
  retypeHere,
  retypeTyped,
  spaceRule,
  type BlockCaret,
} from "./blocks/typed";
export { blockExtension, transformBlock, type TransformRequest } from "./blocks/block";
export { createWyst, minimalPreset, prosePreset, documentPreset, fullPreset, type CreateWystOptions } from "./presets";
export { deleteRange, type BlockRange } from "./input";
export { clipboardHtml, clipboardText, writeClipboard, type ClipboardPayload, type ClipboardWrite } from "./clipboard";
export {
  containerItems,
  rangeItems,
  type ClipboardAnswer,
  type ClipboardRange,
  type ItemRange,
} from "./clipboard-items";
export { createPasteBlock, insertPasteBlock, type PasteTarget } from "./fragment";
export { orderedInterpreters } from "./paste";
export { fallbackType, normalizeUnregistered, sanitizeItems } from "./sanitize";
export { jsonBlockToItem, jsonBlocksToItems } from "./documents";
export { wystPasteExtension } from "./interpreters/wyst";
export { plainTextPasteExtension } from "./interpreters/plainText";
export { htmlPasteExtension, htmlPasteInterpreter, parseInertHtml, type HtmlReader } from "./interpreters/html";
export { markdownPasteExtension, markdownPasteInterpreter } from "./interpreters/markdown";
export { htmlRuleTable, readHtml, type HtmlReaderOptions } from "./html-reader";
export { parseHtmlInline, REDIRECT_HOSTS, usableLink } from "./html-inline";
export { markdownRuleTable, readMarkdown } from "./markdown-reader";
export { parseInlineMarkdown, parseInlineMarkdownSegments, type InlineSegment } from "./markdown-inline";
export { chunks, contentVisibilitySupported, LARGE_DOCUMENT, type Chunk } from "./caret";
export { checkAddress, isExternalLink, type AddressKind } from "./links";
export type { Run } from "./text-utils";
export { default as WystEditor } from "./view/WystEditor.svelte";
export { default as BlockList } from "./view/BlockList.svelte";
export { default as ChildBlock } from "./view/ChildBlock.svelte";
export { drawRuns, runsView } from "./view/runs";
