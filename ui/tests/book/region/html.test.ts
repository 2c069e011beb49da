import { describe, expect, it } from "vitest";
import { buildRegionConfig } from "../../../src/book/region/config";
import { REGION_HTML_RULE, readRegionSection, regionToHtml } from "../../../src/book/region/html";
import { canonicalJson } from "../../../src/book/region/markdown";

const config = buildRegionConfig({ part: { level: 1 }, chapter: { level: 2 }, deep: { level: 9 } });

function section(html: string): Element {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  return holder.firstElementChild!;
}

describe("region HTML", () => {
  it("writes a section that reads back with its type, fields, title and body", () => {
    const fields = { mood: 'dark "night" <b>' };
    const html = regionToHtml(config, {
      type: "chapter",
      fieldsJson: canonicalJson(fields),
      title: "One &amp; only",
      children: ["<p>a</p>", "<p>b</p>"],
    });
    const element = section(html);
    expect(element.querySelector("h2")?.textContent).toBe("One & only");
    expect(REGION_HTML_RULE.filter(element)).toBe(true);
    const read = readRegionSection(element, config);
    expect(read.regionType).toBe("chapter");
    expect(read.fields).toEqual(fields);
    expect(read.heading?.textContent).toBe("One & only");
    expect(read.body.map((child) => child.outerHTML)).toEqual(["<p>a</p>", "<p>b</p>"]);
  });

  it("clamps the heading level and reads sections without a heading as all body", () => {
    expect(regionToHtml(config, { type: "deep", fieldsJson: "{}", title: "", children: [] })).toContain("<h6></h6>");
    const read = readRegionSection(
      section('<section data-wyst-region="nope" data-wyst-fields="[1]"><p>x</p></section>'),
      config,
    );
    expect(read).toMatchObject({ regionType: "part", fields: undefined, heading: undefined });
    expect(read.body).toHaveLength(1);
  });

  it.each([
    ["an empty type", " ", false],
    ["a type of 200 characters", "a".repeat(200), true],
    ["a type of 201 characters", "a".repeat(201), false],
  ])("the rule refuses %s: %s", (_, type, accepted) => {
    expect(REGION_HTML_RULE.filter(section(`<section data-wyst-region="${type}"></section>`))).toBe(accepted);
  });
});
