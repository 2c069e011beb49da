// The page's file chooser, followed over the browser's own protocol. On a loaded machine,
// playwright's "filechooser" event now and then never came although the browser had reported
// the chooser opened (its handle is resolved after the fact, and dropped when that fails), which
// left a test waiting until its time ran out.
import type { CDPSession, Page } from "playwright-core";

export type OpenedChooser = { multiple: boolean };

const sessions = new WeakMap<Page, Promise<CDPSession>>();

/** A protocol session on the page that takes its file choosers: no dialog is shown. */
function intercepting(page: Page): Promise<CDPSession> {
  let session = sessions.get(page);
  if (!session) {
    session = (async () => {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send("Page.enable");
      await cdp.send("Page.setInterceptFileChooserDialog", { enabled: true });
      return cdp;
    })();
    sessions.set(page, session);
  }
  return session;
}

/** Runs `open` and resolves once the page has opened a file chooser; the caller then sets the file on the input. */
export async function openedChooser(
  page: Page,
  open: () => Promise<unknown>,
  timeout = 10_000,
): Promise<OpenedChooser> {
  const cdp = await intercepting(page);
  const opened = new Promise<OpenedChooser>((resolve, reject) => {
    const listener = (event: { mode: string }) => {
      clearTimeout(timer);
      cdp.off("Page.fileChooserOpened", listener);
      resolve({ multiple: event.mode === "selectMultiple" });
    };
    const timer = setTimeout(() => {
      cdp.off("Page.fileChooserOpened", listener);
      reject(new Error(`the page opened no file chooser within ${timeout} ms`));
    }, timeout);
    cdp.on("Page.fileChooserOpened", listener);
  });
  await open();
  return opened;
}
