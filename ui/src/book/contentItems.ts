// A book's text as a flat list of items, the one shape that an imported manuscript is read into
// and that an export carries out (the back end's export model reads the same four kinds). Each
// road adds its own fields to a heading: the import its place type, the export its depth.

/** A stretch of text with one emphasis; a flag is written only when it is true. */
export interface ContentRun {
  text: string;
  italic?: true;
  bold?: true;
}

export type HeadingRole = "part" | "chapter" | "scene";

export type ContentHeading<Place extends object = object> = {
  type: "heading";
  role: HeadingRole;
  label: string;
  title: string;
} & Place;

export type ContentItem<Place extends object = object> =
  | ContentHeading<Place>
  | { type: "paragraph"; runs: ContentRun[] }
  | { type: "dialogue"; runs: ContentRun[] }
  | { type: "sceneBreak" };
