// An AI client built on the official MCP SDK (ui's test dependency), for the end-to-end tests.
//   node mcp_sdk_client.mjs http <url> <token> <calls.json>
//   node mcp_sdk_client.mjs stdio <executable> <calls.json>      (HOME and XDG_* passed on)
//   node mcp_sdk_client.mjs config <config.json> <calls.json>    (starts mcpServers.tansel's command)
// calls.json: [{"name": ..., "arguments": {...}}]. Prints one JSON object: the server's
// version and instructions, the tool list, and each call's result (or its error text).
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import path from "node:path";

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../ui/package.json");
const require = createRequire(ui);
const { Client } = require("@modelcontextprotocol/sdk/client/index.js");

const [mode, target, third, fourth] = process.argv.slice(2);
let transport;
let callsFile;
if (mode === "http") {
  const { StreamableHTTPClientTransport } = require("@modelcontextprotocol/sdk/client/streamableHttp.js");
  transport = new StreamableHTTPClientTransport(new URL(target), {
    requestInit: { headers: { Authorization: `Bearer ${third}` } },
  });
  callsFile = fourth;
} else {
  const { StdioClientTransport } = require("@modelcontextprotocol/sdk/client/stdio.js");
  const env = {};
  for (const key of ["HOME", "XDG_DATA_HOME", "LANG", "PATH"]) if (process.env[key]) env[key] = process.env[key];
  // A client configured the way the settings page hands it over starts what it names.
  const server = mode === "config" ? JSON.parse(readFileSync(target, "utf8")).mcpServers.tansel : { command: target, args: ["--mcp"] };
  transport = new StdioClientTransport({ command: server.command, args: server.args, env, stderr: "pipe" });
  callsFile = third;
}

const client = new Client({ name: "sdk e2e client", version: "1.0.0" });
const out = {};
try {
  await client.connect(transport);
  out.server = client.getServerVersion();
  out.instructions = client.getInstructions();
  out.tools = (await client.listTools()).tools;
  out.calls = [];
  for (const call of JSON.parse(readFileSync(callsFile, "utf8"))) {
    try {
      out.calls.push(await client.callTool(call, undefined, { timeout: 60000 }));
    } catch (error) {
      out.calls.push({ thrown: String(error.message ?? error) });
    }
  }
} catch (error) {
  out.error = String(error.message ?? error);
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(out) + "\n");
