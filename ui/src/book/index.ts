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
export {
  bindRegionTypes,
  bookManifestFields,
  boundRegionTypes,
  createBookEditor,
  hasOptionalTitle,
  newBook,
  newBookManifest,
  readRegionTypes,
  recordingErrorSink,
  regionConfigOf,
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
export { buildRegionConfig, type RegionConfig, type RegionTypeDefinition } from "./region/config";
