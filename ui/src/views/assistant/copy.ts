// Writing a text to the system clipboard for the connection block's copy controls.

/** Writes the text to the clipboard; false, with a debug line, when the clipboard refuses. */
export async function copyToClipboard(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (error) {
    console.debug("[settings] the clipboard refused:", error);
    return false;
  }
}
