// The XML parts of word-processor packages: parsed by the web view's parser, walked by namespace
// and local name, never by prefix.

/** Parses a part; a part that is not well-formed throws with the parser's first line. */
export function parsePart(text: string, part: string): Document {
  const doc = new DOMParser().parseFromString(text, "application/xml");
  const error = doc.getElementsByTagName("parsererror")[0];
  if (error) throw new Error(`The part "${part}" is not valid XML: ${parserMessage(error)}`);
  return doc;
}

/** The parser's own message: browsers wrap it in headings of their own, in a div after the first. */
function parserMessage(error: Element): string {
  const text = error.querySelector("div")?.textContent ?? error.textContent ?? "";
  return (text.split("\n").find((line) => line.trim() !== "") ?? "").trim();
}

export const isElement = (node: Node): node is Element => node.nodeType === 1;

export const is = (element: Element, ns: string, local: string): boolean =>
  element.localName === local && element.namespaceURI === ns;

/** The child elements, walked by siblings: faster in the web views than their live collection. */
export function elementsOf(element: Element): Element[] {
  const found: Element[] = [];
  for (let at = element.firstElementChild; at; at = at.nextElementSibling) found.push(at);
  return found;
}

export function child(element: Element | undefined, ns: string, local: string): Element | undefined {
  for (let at = element?.firstElementChild; at; at = at.nextElementSibling) if (is(at, ns, local)) return at;
  return undefined;
}

export const childrenNamed = (element: Element, ns: string, local: string): Element[] =>
  elementsOf(element).filter((found) => is(found, ns, local));

/** Descendants in document order; the live collection is walked once. */
export const descendants = (element: Element | Document, ns: string, local: string): Element[] =>
  Array.from(element.getElementsByTagNameNS(ns, local));

export const attr = (element: Element | undefined, ns: string, local: string): string | null =>
  element ? element.getAttributeNS(ns, local) : null;
