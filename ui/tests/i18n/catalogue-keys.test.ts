// The catalogue's shape: every key of both languages, in order, with what kind of leaf it is.
import { describe, expect, it } from "vitest";
import { catalogue, type Catalogue } from "../../src/i18n/catalogue";

// The sections in catalogue order, each with its keys relative to the section: "(n)" marks a text
// function of n arguments, "[n]" a list of n texts, anything else a plain text.
const SECTIONS: Record<string, string> = {
  app: "name, channels.alpha, channels.beta",
  plan:
    "label, empty, toggle, blocks(1), rename, renameLabel, tag.label(1), tag.menu, tag.heading, " +
    "tag.leaves(1), tag.enter(1), tag.leave(1), tag.tab, tag.shiftTab, drawer.label, drawer.button, " +
    "drawer.thisBook, drawer.manage",
  goals:
    "menu, pill.set, pill.percent(1), popover.label, popover.example, popover.unit, popover.written, " +
    "popover.noGoal, popover.left(1), popover.reached, popover.passed(1), popover.sumHint(1), " +
    "popover.sections, popover.remove, popover.confirm, popover.close",
  importReview:
    "pillBefore, pillAfter, pillWriting(1), create, createKey, closeLabel, rename, renameLabel, toCheck(1), allChecked, " +
    "emptyPlan, doubtHint, question.readAs(1), question.fileSays, question.yes, question.no, " +
    "question.notAPlace, question.aPart, question.aChapter, question.chapterHere, question.chapterWhy(1), " +
    "question.yesChapter, question.opening(1), question.isOpening, question.leaveAside, " +
    "question.notATitle, pending.label, pending.count(1), pending.note, pending.back, pending.backKey, " +
    "pending.anyway, leave.label, leave.later, leave.note, leave.abandon, point.opening(1), " +
    "point.noStructure, point.readAs(2), point.text, point.sceneBreak, point.chapterGuess, point.generic, " +
    "aside.button, aside.title, aside.sub, aside.empty, aside.keep(1), aside.items.toc.what, " +
    "aside.items.toc.detail(1), aside.items.alsoBy.what, aside.items.alsoBy.detail(1), " +
    "aside.items.copyright.what, aside.items.copyright.detail(1), aside.items.titlePage.what, " +
    "aside.items.titlePage.detail(0), aside.items.bookTitle.what, aside.items.bookTitle.detail(0), " +
    "aside.items.endMarker.what, aside.items.endMarker.detail(0), aside.items.dedication.what, " +
    "aside.items.dedication.detail(0), aside.items.epigraph.what, aside.items.epigraph.detail(0), " +
    "aside.items.foldedHeading.what, aside.items.foldedHeading.detail(1), aside.items.notes.what, " +
    "aside.items.notes.detail(1), aside.items.openingText.what, aside.items.openingText.detail(1), " +
    "aside.items.whole-italic.what, aside.items.whole-italic.detail(0), aside.items.whole-bold.what, " +
    "aside.items.whole-bold.detail(0), aside.items.whole-underline.what, " +
    "aside.items.whole-underline.detail(0), suggest.button, suggest.title, suggest.sub, suggest.empty, " +
    "suggest.apply(1), suggest.items.blankLines.what(1), suggest.items.blankLines.detail, " +
    "suggest.items.guillemetExchanges.what(1), suggest.items.guillemetExchanges.detail, " +
    "suggest.items.underlineAsItalic.what, suggest.items.underlineAsItalic.detail(1), redo.apply, " +
    "redo.keep, redo.confirm, redo.cancel",
  placement:
    "newPart, newChapter, newScene, newPrologue, newInterlude, newEpilogue, newPlace, newOther(1), move, " +
    "place, cancel, escape",
  window: "minimize, maximize, close",
  library:
    "title, newBook, newBookKey, titlePlaceholder, titleLabel, startHint, resumeHint, noSentence, " +
    "missing, started, pileLabel, actionsFor(1), actionsLabel, rename, renameKey, renameLabel, " +
    "renameHint, duplicate, copyTitle(1), reveal, toTrash, toTrashKey, trashedToast(1), undo, trashLink, " +
    "trashBack, trashNote, trashEmpty, daysLeft(1), trashedHint(1), restore, emptyTrash, confirmEmpty(1), " +
    "confirmDelete, cancel, pendingWhen(1), pendingSentence(3), pendingHint, pendingResume, " +
    "pendingResumeKey, pendingAbandon, abandonedToast(1), pendingPoints(1), pendingImported, tooNewWhen, " +
    "tooNewSentence, tooNewHint, tooNewUpdate, tooNewRefused, tooNewWords, tooNewWritten, tooNewHere, " +
    "tanselVersion(1), updateChecking, updateFound(2), updateNone, updateFailed, failedWhen, " +
    "failedSentence, failedHint, failedRetry, failedReport, failedCopies, failedBook, failedBookMenu, " +
    "failedAgain, failedWords(1)",
  import:
    "open, openKey, pickerLabel, veilTitle, veilHint, format.docx, format.odt, format.markdown, " +
    "format.text, format.paste, format.legacyDoc, format.pages, format.pdf, format.rtf, format.encrypted, " +
    "format.other, pastedName, cancelLabel, reading, review, reviewKey, another, cancelHint, leftOut(1), " +
    "removed.titlePage, removed.bookTitle, removed.toc, removed.alsoBy, removed.dedication, " +
    "removed.epigraph, removed.endMarker, removed.notes, chaptersLabel(1), dialogueLabel(1), " +
    "summary.numbers[13], summary.prologue, summary.parts(2), summary.chapters(2), summary.dialogue(2), " +
    "summary.scenes(2), summary.list(1), summary.noChapter, refusal.legacyDoc, refusal.encrypted, " +
    "refusal.pages, refusal.pdf, refusal.rtf, refusal.unsupported, refusal.tooLarge, refusal.corrupt, " +
    "refusal.notYet",
  structure:
    "part, partLabel, chapter, chapterLabel, scene, sceneLabel, prologue, interlude, epilogue, place, " +
    "partPlural, chapterPlural, scenePlural, prologuePlural, interludePlural, epiloguePlural, " +
    "placePlural, fallbackPlural, partTitle, chapterTitle, otherTitle, addTitle, addTitleHover",
  gestures: "newScene, hint.newScene, hint.chapter, hint.all",
  typography:
    "button, face, faceKeys, size, width, faces.serif, faces.sans, faces.slab, faces.mono, faces.machine, " +
    "sizes.small, sizes.medium, sizes.large, paragraphs, spacing, paragraphStyles.english, " +
    "paragraphStyles.french, paragraphStyles.block, spacings.tight, spacings.normal, spacings.airy, " +
    "paragraphHelp.english, paragraphHelp.french, paragraphHelp.block, widths.narrow, widths.normal, " +
    "widths.wide",
  authorName:
    "placeholder, group(3), cutBefore(1), headCaption(2), exportCaptionEmpty, exportCaptionOne(1), " +
    "exportCaption(1)",
  export:
    "button, back, escape, panel, hint, titlePage, author, toolbar, format, layout, formats.docx.name, " +
    "formats.docx.for, formats.pdf.name, formats.pdf.for, formats.epub.name, formats.epub.for, " +
    "formats.md.name, formats.md.for, formats.net.name, formats.net.for, styles.manuscript, styles.book, " +
    "help.manuscript, help.book, help.epub, help.md, help.net, exportAs.docx, exportAs.pdf, " +
    "exportAs.epub, exportAs.md, exportAs.net, exporting, laying, page(1), words(1), nothing, " +
    "leftOut.line(1), leftOut.divider(1), leftOut.image(1), leftOut.video(1), leftOut.file(1), leftOut.other(1), " +
    "summaryPaged(2), summaryText(1), summaryEpub(1), summaryNet(1), net.suffix, net.label, net.holds, " +
    "net.holdsList[3], net.leaves, net.leavesList[3], net.note, readerLabel, textLabel",
  book: "status.saved, status.pending, status.saving, status.error",
  session: "words(1), wordsLabel(1), daysLabel(1)",
  island:
    "announce.recognised.text, announce.recognised.action, label, thisPeriod, writing, wordsToday(1), " +
    "clock(2), since(1), sinceYesterday(1), pasted(1), removed(1), streak(1), ofBook(1), gained(1), " +
    "signed(1), switchTo.written, switchTo.book, sinceFor.book(1), sinceFor.written(1), " +
    "sinceForYesterday.book(1), sinceForYesterday.written(1), explain, restart, restartTitle, resume(2), " +
    "equation.written(1), equation.other(1), equation.otherTitle, equation.forBook(1), authors.title, " +
    "authors.you, authors.unnamed, authors.computers(1), authors.days(1), authors.mine, authors.notMe, " +
    "authors.see, authors.thisComputer, authors.otherComputer, authors.since(1), authors.on(1), " +
    "book.title, book.label, book.example, book.unit, book.written, book.reached, book.left(1), " +
    "book.passed(1), book.noGoal, book.reachedOn(1), book.remove, book.revert, book.save, duration(1)",
  newComputer: "title, intro(1), unnamed, yourName, days(1), last(1), mine, note, later, newAuthor",
  update: "title, button, tooltip, ready(1), today(1), saved, later, install, restarting, upToDate(1)",
  feedback:
    "button, title, subtitle, kindLabel, kinds.idea, kinds.problem, kinds.thanks, prompts.idea, " +
    "prompts.problem, prompts.thanks, messageLabel, captureWindow, attachImage, imageRemove, imageAlt, " +
    "tech, see, hide, never, captureShows, techLines.system(4), techLines.book(2), techLines.errors(1), " +
    "email, emailLabel, cancel, send, sending, retry, thanks, thanksLines.idea, thanksLines.problem, " +
    "thanksLines.thanks, failed, limited, badEmail, badImage",
  settings:
    "button(1), title, close, sectionsLabel, comeBack(1), sections.general, sections.updates, " +
    "sections.privacy, sections.goals, sections.assistant, sections.about, features, advanced, " +
    "goals.lede, goals.switch, goals.switchLabel, goals.off, goals.on, goals.looks.title, " +
    "goals.looks.help, goals.looks.names.ring, goals.looks.names.line, goals.looks.names.numbers, " +
    "goals.previewTitle, goals.previewRows[8], assistant.switch, assistant.switchLabel, assistant.off, " +
    "assistant.on(1), assistant.reminder, assistant.review, assistant.fold, assistant.lede, " +
    "assistant.pathTitle, assistant.yourComputer, assistant.book, assistant.bookSub, assistant.tansel, " +
    "assistant.tanselSub, assistant.assistant, assistant.assistantSub, assistant.model, " +
    "assistant.modelSub, assistant.voiceTitle, assistant.voices.local.name, assistant.voices.local.help, " +
    "assistant.voices.local.tag, assistant.voices.local.legend, assistant.voices.server.name, " +
    "assistant.voices.server.help, assistant.voices.server.tag, assistant.voices.server.outName, " +
    "assistant.voices.server.outHelp, assistant.voices.server.legend, assistant.voices.online.name, " +
    "assistant.voices.online.help, assistant.voices.online.tag, assistant.voices.online.outName, " +
    "assistant.voices.online.outHelp, assistant.voices.online.legend, assistant.promisesTitle, " +
    "assistant.promises.neverSends, assistant.promises.offUntilOn, assistant.promises.booksOneByOne, " +
    "assistant.promises.rightsOneByOne, assistant.promises.noEdits, assistant.promises.journaled, " +
    "assistant.turnOn, assistant.turnOnHelp, assistant.connectionLabel, assistant.address(2), " +
    "assistant.copyConfig, assistant.copyAddress, assistant.newToken, assistant.retry, assistant.copied, " +
    "assistant.rightsTitle, assistant.rights.outline.name, assistant.rights.outline.help, " +
    "assistant.rights.text.name, assistant.rights.text.help, assistant.rights.search.name, " +
    "assistant.rights.search.help, assistant.rights.stats.name, assistant.rights.stats.help, " +
    "assistant.rights.propose.name, assistant.rights.propose.help, assistant.soon, assistant.booksTitle, " +
    "assistant.booksHint, assistant.logTitle, assistant.logEmpty, assistant.logClear, " +
    "assistant.connected(1), assistant.today(1), assistant.yesterday(1), general.lede, general.language, " +
    "general.languageHelp, general.languages.system, general.languages.en, general.languages.fr, " +
    "general.author, general.authorHelp, general.folder, general.folderHelp, general.show, " +
    "general.counter.title, general.counter.help, general.counter.label, " +
    "general.counter.options.book.title, general.counter.options.book.example, " +
    "general.counter.options.book.sub, general.counter.options.book.text, " +
    "general.counter.options.written.title, general.counter.options.written.example, " +
    "general.counter.options.written.sub, general.counter.options.written.text, general.counter.note, " +
    "updates.lede, updates.version, updates.versionLine(1), updates.check, updates.checking, " +
    "updates.upToDate, updates.failed, updates.downloading, updates.ready(1), updates.channel, " +
    "updates.alpha, updates.alphaHelp, privacy.lede, privacy.tech, privacy.techHelp, privacy.contacts, " +
    "privacy.contactsHelp",
  mcp:
    "log.listBooks, log.outline(1), log.read(1), log.search(2), log.stats(1), log.noBook, " +
    "log.unknownTool(1), log.failed",
  errors:
    "io, zip, json, notABook, tooNew, unknownBook, carryFailed, badRequest, export, capture, import, " +
    "unknownCommand, notAllowed, invalidArgs, shell, unexpected",
  time: "today, justNow, inMonth(1)",
};

type Leaf = { key: string; kind: "text" | "function" | "list"; size: number };

function leaves(tree: unknown, prefix = ""): Leaf[] {
  return Object.entries(tree as Record<string, unknown>).flatMap(([name, value]): Leaf[] => {
    const key = prefix + name;
    if (typeof value === "string") return [{ key, kind: "text", size: 0 }];
    if (typeof value === "function") return [{ key, kind: "function", size: value.length }];
    if (Array.isArray(value)) {
      expect(
        value.every((item) => typeof item === "string"),
        key,
      ).toBe(true);
      return [{ key, kind: "list", size: value.length }];
    }
    expect(value, key).toBeTypeOf("object");
    return leaves(value, `${key}.`);
  });
}

function expected(): Leaf[] {
  return Object.entries(SECTIONS).flatMap(([section, keys]) =>
    keys.split(", ").map((entry): Leaf => {
      const [, name, fn, list] = /^([\w.-]+)(?:\((\d)\)|\[(\d+)\])?$/.exec(entry)!;
      const key = `${section}.${name}`;
      if (fn !== undefined) return { key, kind: "function", size: Number(fn) };
      if (list !== undefined) return { key, kind: "list", size: Number(list) };
      return { key, kind: "text", size: 0 };
    }),
  );
}

const count = (list: Leaf[], kind: Leaf["kind"]) => list.filter((leaf) => leaf.kind === kind).length;

describe("the catalogue's keys", () => {
  it("are the 660 keys of 23 sections: 528 texts, 128 text functions and 4 lists", () => {
    const keys = expected();
    expect(Object.keys(SECTIONS)).toHaveLength(23);
    expect([keys.length, count(keys, "text"), count(keys, "function"), count(keys, "list")]).toEqual([
      660, 528, 128, 4,
    ]);
  });

  it("refuses, at type-checking, a language that lacks a key", () => {
    const { title: _, ...library } = catalogue.en.library;
    // @ts-expect-error: a tree without library.title is no catalogue
    const lacking: Catalogue = { ...catalogue.en, library };
    expect("title" in lacking.library).toBe(false);
  });

  it.each(["en", "fr"] as const)("%s has every key, in order, each of its kind and size", (language) => {
    expect(Object.keys(catalogue[language])).toEqual(Object.keys(SECTIONS));
    expect(leaves(catalogue[language])).toEqual(expected());
  });
});
