// The benchmark's manuscript: 200,000 words in paragraphs of about 100, the same on both pages.
const WORDS =
  "the night was long and she wrote of rivers that ran under old stone bridges while a quiet town slept".split(" ");
export const WORD_COUNT = 200_000;
const PER_PARAGRAPH = 100;

export function paragraphs(): string[] {
  const list: string[] = [];
  let seed = 7;
  for (let at = 0; at < WORD_COUNT; at += PER_PARAGRAPH) {
    const words: string[] = [];
    for (let i = 0; i < PER_PARAGRAPH; i++) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      words.push(WORDS[seed % WORDS.length]!);
    }
    list.push(`${words.join(" ")}.`);
  }
  return list;
}

/**
 * Records, for each key press, the time from the key event to the painted frame after the DOM
 * changed: a message posted from inside that frame's animation frame callback runs once the frame's
 * rendering update is done. Beside it, the time to that callback (the next animation frame) and
 * the time until the DOM changed (the script's share). Self-contained: the real program's
 * benchmark injects its source into the page.
 */
export function measure(root: HTMLElement): void {
  const samples: number[] = [];
  const frames: number[] = [];
  const scripted: number[] = [];
  let changed = false;
  let start = 0;
  new MutationObserver(() => {
    if (!changed) scripted.push(performance.now() - start);
    changed = true;
  }).observe(root, { subtree: true, childList: true, characterData: true });
  let pending: Promise<void> = Promise.resolve();
  window.addEventListener(
    "keydown",
    (event) => {
      start = event.timeStamp;
      changed = false;
      pending = new Promise((resolve) => {
        const frame = () =>
          requestAnimationFrame(() => {
            const frameAt = performance.now();
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
              if (!changed) return frame();
              frames.push(frameAt - start);
              samples.push(performance.now() - start);
              resolve();
            };
            channel.port2.postMessage(null);
          });
        frame();
      });
    },
    true,
  );
  Object.assign(window, {
    benchSamples: samples,
    benchFrames: frames,
    benchScripted: scripted,
    benchSettled: () => pending,
    benchReady: true,
  });
}

/** Puts the caret in a paragraph, by default in the middle of its text. */
export function caretInMiddle(element: Element, offset?: number): void {
  const text = element.firstChild as Text;
  document.getSelection()!.collapse(text, offset ?? Math.floor(text.data.length / 2));
}
