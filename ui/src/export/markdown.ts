// The Markdown text of an export model: the Markdown export's file and the assistant's reading of a place.
import type { ExportHeading, ExportModel, ExportRun, HeadingRole } from "./model";

const HEADING_MARKS: Readonly<Record<HeadingRole, string>> = { part: "##", chapter: "###", scene: "####" };
const JOINER = " · ";
const SCENE_BREAK = "* * *";
const DIALOGUE_PREFIX = "— ";

const BODY_SET = /[\\`*_{}[\]<>#|~]/g;
const HEADING_SET = /[\\`*_{}[\]<>#~]/g;
// JavaScript's line starts (multiline ^) are the text's start and the places after \n, \r, U+2028
// and U+2029; \s is Unicode white space with the line terminators and U+FEFF.
const LIST_MARK = /^(\s*)([+-])(?=\s)/gm;
const NUMBER_MARK = /^(\s*\d+)([.)])(?=\s)/gm;
const EDGES = /^(\s*)([\s\S]*?)(\s*)$/;

/** The text with Markdown's special characters, list marks and number marks escaped. */
export function escapeMarkdown(text: string, body = true): string {
  return text
    .replace(body ? BODY_SET : HEADING_SET, "\\$&")
    .replace(LIST_MARK, "$1\\$2")
    .replace(NUMBER_MARK, "$1\\$2");
}

/** A run with its emphasis marks around its core, never around its outer white space. */
export function runMarkdown(run: ExportRun): string {
  const [, lead = "", core = "", trail = ""] = EDGES.exec(run.text) ?? [];
  if (core === "") return run.text;
  const mark = run.bold === true ? (run.italic === true ? "***" : "**") : run.italic === true ? "*" : "";
  return `${lead}${mark}${escapeMarkdown(core)}${mark}${trail}`;
}

const headingParts = (heading: ExportHeading) => [heading.label, heading.title].filter((part) => part !== "");

/** A heading's label and title as plain text, those that are not empty; the assistant's search matches against it. */
export const headingText = (heading: ExportHeading): string => headingParts(heading).join(JOINER);

export const headingMarkdown = (heading: ExportHeading): string =>
  `${HEADING_MARKS[heading.role]} ${headingParts(heading)
    .map((part) => escapeMarkdown(part, false))
    .join(JOINER)}`;

const runsMarkdown = (runs: readonly ExportRun[]) => runs.map(runMarkdown).join("");

/** The model's title and content as Markdown; the settings, author, language and depths play no part. */
export function markdownText(model: Pick<ExportModel, "title" | "content">): string {
  const pieces: string[] = [];
  if (model.title !== "") pieces.push(`# ${escapeMarkdown(model.title, false)}`);
  for (const item of model.content) {
    if (item.type === "heading") pieces.push(headingMarkdown(item));
    else if (item.type === "sceneBreak") pieces.push(SCENE_BREAK);
    else if (item.type === "dialogue") pieces.push(DIALOGUE_PREFIX + runsMarkdown(item.runs));
    else pieces.push(runsMarkdown(item.runs));
  }
  return `${pieces.join("\n\n")}\n`;
}
