import { describe, expect, it } from "vitest";
import { bridgeConfigText, httpConfigText, shortToken } from "../../../src/app/assistant/connection";

const TOKEN = "0123456789abcdef".repeat(4);
const INFO = {
  url: "http://127.0.0.1:47210/mcp",
  port: 47210,
  token: TOKEN,
  command: ["C:\\Program Files\\Tansel\\tansel.exe", "--mcp"] as [string, string],
};

describe("the connection block's texts", () => {
  it.each([
    [TOKEN, "0123…cdef"],
    ["123456789", "1234…6789"],
    ["12345678", "…"],
    ["", "…"],
  ])("masks %j as %j", (token, masked) => {
    expect(shortToken(token)).toBe(masked);
  });

  it("writes the bridge configuration with the executable's path escaped", () => {
    expect(bridgeConfigText(INFO)).toBe(
      '{\n  "mcpServers": {\n    "tansel": {\n      "command": "C:\\\\Program Files\\\\Tansel\\\\tansel.exe",\n      "args": [\n        "--mcp"\n      ]\n    }\n  }\n}',
    );
  });

  it("writes the HTTP configuration with the whole token", () => {
    expect(JSON.parse(httpConfigText(INFO))).toEqual({
      mcpServers: {
        tansel: { type: "http", url: "http://127.0.0.1:47210/mcp", headers: { Authorization: `Bearer ${TOKEN}` } },
      },
    });
    expect(httpConfigText(INFO).split("\n")[3]).toBe('      "type": "http",');
  });
});
