// The book model's public surface.
export {
  META_MAP,
  blockRef,
  caretAtStart,
  findBlock,
  readLegacyStats,
  readMeta,
  readStoredCaret,
  readerFloorOf,
  sameCaret,
  schemaOf,
  writeMeta,
  writeMetaKeys,
  writeStoredCaret,
  writtenBy,
  type LegacyStats,
  type StoredCaret,
  type WrittenBy,
} from "./meta";
export {
  BookTooNewError,
  KNOWN_FORMAT,
  MigrationError,
  currentSchema,
  loadBookDocument,
  migrationSteps,
  stampNewDocument,
  type LoadOptions,
  type LoadedBook,
  type MigrationStep,
} from "./migration";
export { RegionTypes, validateRegionTypes, type PlaceTypeDefinition, type PlaceTypeSet } from "./placeTypes.svelte";
export {
  deepestLevel,
  formatIndex,
  levelAbove,
  levelOf,
  levelsDeepestFirst,
  numberStyleOf,
  placeLabel,
  placeNumber,
  roleOfLevel,
  toRoman,
  typeAtLevel,
  typeLabel,
  type LevelRole,
  type PlaceInfo,
} from "./placeLabels";
export { bookWords, countWords, lastSentence } from "./words";
export { convertDialogueLines, convertToDialogue, dialogueRulesExtension } from "./dialogue";
export {
  BookGoals,
  GOAL_MAX,
  goalValue,
  progressOf,
  reachedRecord,
  sumOfGoals,
  type GoalSum,
  type Place,
  type Progress,
  type ReachedRecord,
} from "./goals.svelte";
export {
  DEFAULT_TYPOGRAPHY,
  FACES,
  LAST_CHOICE_KEY,
  PARAGRAPH_STYLES,
  SIZES,
  SPACINGS,
  Typography,
  WIDTHS,
  columnWidthOf,
  effectiveSpacing,
  faceOf,
  normalizeTypography,
  typographyStyle,
  type ChoiceStorage,
  type Face,
  type FaceId,
  type ParagraphStyle,
  type SizeId,
  type SpacingId,
  type TypographyStyle,
  type TypographyValues,
  type WidthId,
} from "./typography.svelte";
export { bindRegionTypes, boundRegionTypes, hasOptionalTitle, regionConfigOf } from "./region/binding";
export {
  bookManifestFields,
  createBookEditor,
  newBook,
  newBookManifest,
  readRegionTypes,
  recordingErrorSink,
  titlePlaceholder,
  withReadableBook,
  type BookEditorOptions,
  type BookManifestFields,
  type NewBookManifest,
  type NewBookOptions,
  type OpenBookView,
  type ReadableBook,
  type ReadableBookSources,
} from "./editor";
export { REGION, RegionBlock, type FragmentItem, type RegionMessages } from "./region/block.svelte";
export { regionExtension, type RegionExtensionOptions } from "./region/extension";
export { RegionsIndex, regionsOf, type RegionEntry, type Preamble } from "./region/regions.svelte";
export { drawAround, drawingOf, type PlaceDrawing } from "./region/drawing.svelte";
export { buildRegionConfig, type RegionConfig, type RegionTypeDefinition } from "./region/config";
