// A container with a text of its own before its children (a list item's line, a toggle's title):
// its text edits are its title behaviour's, drawn in an element of its own.
import { ContainerBlock, type BlockSelection, type DOMPoint, type EditorBlock } from "../block.svelte";
import type { DeleteRange, SplitOptions, TextBehavior } from "../text.svelte";
import type { Run } from "../text-utils";

export abstract class TitledContainer extends ContainerBlock {
  abstract readonly behavior: TextBehavior;

  get text(): string {
    return this.behavior.text;
  }

  get delta(): readonly Run[] {
    return this.behavior.delta;
  }

  override get selection(): BlockSelection | undefined {
    return this.behavior.selection;
  }

  override get wordCount(): number {
    return this.behavior.wordCount + super.wordCount;
  }

  override getDOMPoint(offset: number): DOMPoint | undefined {
    return this.behavior.getDOMPoint(offset);
  }

  override absorbs(other: EditorBlock): boolean {
    return this.behavior.absorbs(other);
  }

  override insert(offset: number, text: string): void {
    this.behavior.insert(offset, text);
  }

  override delete(range?: DeleteRange): void {
    this.behavior.delete(range);
  }

  override split(options?: SplitOptions): unknown {
    return this.behavior.split(options);
  }

  /** The title's runs as the engine JSON writes them: one record of text and marks per run. */
  titleJson(): Record<string, unknown>[] {
    return this.delta
      .filter((run) => typeof run.insert === "string")
      .map((run) => ({ text: run.insert, ...(run.attributes ?? {}) }));
  }
}
