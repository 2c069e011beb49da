// The one gate for addresses: every reading a browser may make of an address must name an
// allowed scheme (or none), and a safe address is answered exactly as it was given.
import { describe, expect, it } from "vitest";
import { checkAddress, isExternalLink } from "../../src/wyst";

describe("link addresses", () => {
  it.each([
    ["https://example.org/a", true],
    ["HTTPS://example.org", true],
    ["mailto:me@example.org", true],
    ["tel:+33123", true],
    ["chapter-2.html", true],
    ["#notes", true],
    ["//example.org/x", true],
    ["javascript:alert(1)", false],
    ["JAVASCRIPT:x", false],
    [" java\tscript:alert(1)", false],
    ["\u0000javascript:1", false],
    ["java\u200bscript:1", false],
    ["java\u00adscript:1", false],
    ["\ufeffjavascript:1", false],
    ["vbscript:msgbox(1)", false],
    ["data:text/html,x", false],
    ["data:image/png;base64,AAAA", false],
    ["file:///etc/passwd", false],
    ["jav&#x61;script:alert(1)", false],
    ["jav&#97;script:alert(1)", false],
    ["javascript&colon;alert(1)", false],
    ["javascript&COLON alert(1)", false],
    ["java&Tab;script:1", false],
    ["&#x6A;avascript:1", false],
    ["javascript&amp;colon;x", false],
    ["java&#x26;#x73;cript:1", false],
    ["java%0ascript:1", false],
    ["javascript%3Aalert(1)", false],
    ["%6Aavascript:1", false],
    ["%E0%A4%A", true],
    ["a%20b.html", true],
    ["a&#x110000;b.html", true],
    ["&#x110000;", false],
    ["", false],
    [" \t\n", false],
    ["&#32;", false],
  ])("%j is safe: %s", (href, safe) => {
    expect(checkAddress(href, "link")).toBe(safe ? href : undefined);
  });

  it.each([null, undefined, 42, {}])("refuses a value that is not a string: %j", (value) => {
    expect(checkAddress(value, "link")).toBeUndefined();
  });
});

describe("media addresses", () => {
  it.each([
    ["https://example.org/a.png", true],
    ["blob:https://example.org/1", true],
    ["wyst-asset:cover", true],
    ["images/cover.jpg", true],
    ["data:image/png;base64,AAAA", true],
    ["DATA:video/mp4,AAAA", true],
    ["data:image/svg+xml,<svg/>", true],
    ["data:text/plain,hi", false],
    ["data:image/;base64,AA", false],
    ["data:image", false],
    ["mailto:me@example.org", false],
    ["javascript:alert(1)", false],
  ])("%j is safe: %s", (href, safe) => {
    expect(checkAddress(href, "media")).toBe(safe ? href : undefined);
  });
});

describe("external links", () => {
  const page = "app://localhost";
  it.each([
    ["https://example.org", page, true],
    ["  HTTP://example.org/x", page, true],
    ["//example.org", page, true],
    ["https://localhost/a", "https://localhost", false],
    ["chapter.html", page, false],
    ["mailto:me@example.org", page, false],
    ["https://example.org", undefined, true],
    ["http://[::1", page, false],
  ])("%j from %s is external: %s", (href, origin, external) => {
    expect(isExternalLink(href, origin)).toBe(external);
  });
});
