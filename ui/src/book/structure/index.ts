// Restructuring the book: moving places and blocks and retyping places, each in one commit.
export {
  applyStructure,
  blocksTarget,
  changePlaceType,
  changeTypeResult,
  enterPrevious,
  idOf,
  leaveParent,
  moveBlocksTo,
  movePlace,
  movePlaceTo,
  type BlockOrId,
  type BlocksDestination,
} from "./apply";
export {
  childrenChanges,
  enterPreviousResult,
  isAcceptable,
  isEffective,
  leaveParentResult,
  moveBlocksResult,
  movePlaceResult,
  movePlaceToResult,
  movesToAnotherParent,
  type BlocksTarget,
  type Direction,
  type PlaceTarget,
  type StructureResult,
} from "./operations";
export { faultsOf, structureOf, type StructureKind, type StructureNode } from "./snapshot";
