// Which addresses the engine lets into a document as links.
const LINK_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);
const SCHEME = /^([a-z][a-z0-9+.-]*:)/i;

/** A link address is safe with one of the web, mail or telephone schemes, or with none (relative). */
export function isSafeLinkHref(href: string): boolean {
  // Browsers drop control characters and blanks before reading a scheme: so does this check.
  const cleaned = href.replace(/[\u0000-\u0020\u007f]/g, "");
  const scheme = SCHEME.exec(cleaned)?.[1]?.toLowerCase();
  return scheme === undefined || LINK_SCHEMES.has(scheme);
}
