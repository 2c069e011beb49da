// The book model's own texts, kept together until they join the application catalogue;
// they follow the catalogue's current language.
import { activeI18n } from "../i18n/active";

export type BookLanguage = "en" | "fr";

const en = {
  "structure.part": "Part",
  "structure.partPlural": "parts",
  "structure.partLabel": "Part {index}",
  "structure.chapter": "Chapter",
  "structure.chapterPlural": "chapters",
  "structure.chapterLabel": "Chapter {index}",
  "structure.scene": "Scene",
  "structure.scenePlural": "scenes",
  "structure.sceneLabel": "Scene {index}",
  "structure.prologue": "Prologue",
  "structure.prologuePlural": "prologues",
  "structure.interlude": "Interlude",
  "structure.interludePlural": "interludes",
  "structure.epilogue": "Epilogue",
  "structure.epiloguePlural": "epilogues",
  "structure.place": "Simple place",
  "structure.placePlural": "places",
  "structure.addTitle": "Add a title",
  "structure.partTitle": "Part title",
  "structure.chapterTitle": "Chapter title",
  "structure.otherTitle": "Title",
  "placement.newPrologue": "New prologue",
  "placement.newInterlude": "New interlude",
  "placement.newEpilogue": "New epilogue",
  "placement.newPlace": "New simple place",
} as const;

export type BookTextKey = keyof typeof en;

const fr: Record<BookTextKey, string> = {
  "structure.part": "Partie",
  "structure.partPlural": "parties",
  "structure.partLabel": "Partie {index}",
  "structure.chapter": "Chapitre",
  "structure.chapterPlural": "chapitres",
  "structure.chapterLabel": "Chapitre {index}",
  "structure.scene": "Scène",
  "structure.scenePlural": "scènes",
  "structure.sceneLabel": "Scène {index}",
  "structure.prologue": "Prologue",
  "structure.prologuePlural": "prologues",
  "structure.interlude": "Interlude",
  "structure.interludePlural": "interludes",
  "structure.epilogue": "Épilogue",
  "structure.epiloguePlural": "épilogues",
  "structure.place": "Lieu simple",
  "structure.placePlural": "lieux",
  "structure.addTitle": "Ajouter un titre",
  "structure.partTitle": "Titre de la partie",
  "structure.chapterTitle": "Titre du chapitre",
  "structure.otherTitle": "Titre",
  "placement.newPrologue": "Nouveau prologue",
  "placement.newInterlude": "Nouvel interlude",
  "placement.newEpilogue": "Nouvel épilogue",
  "placement.newPlace": "Nouveau lieu simple",
};

const catalogues: Record<BookLanguage, Record<BookTextKey, string>> = { en, fr };

export function bookText(key: BookTextKey): string {
  return catalogues[activeI18n()?.locale ?? "en"][key];
}
