// What the browser tests share: children whose output is waited on, the simulator's key
// events, the program with --web on a free port, Xvfb and Debian's chromium.
import { execFileSync, spawn } from "node:child_process";
import { createServer } from "node:net";
import path from "node:path";
import { chromium } from "playwright-core";

export const program = process.env.FM77AV_PROGRAM;
export const simulator = process.env.FM77AV_SIM;
export const scratch = process.env.FM77AV_SCRATCH;
const browserPath = process.env.CHROMIUM ?? "/usr/bin/chromium";

// Every child started, so none outlives a failed test.
export const children = [];

// A child process whose output is kept, line by line, to wait on.
export class Child {
  constructor(command, args, options = {}) {
    children.push(this);
    this.output = "";
    this.waiters = [];
    this.process = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"], ...options });
    const take = (chunk) => {
      this.output += chunk.toString();
      this.waiters = this.waiters.filter((w) => !w());
    };
    this.process.stdout.on("data", take);
    this.process.stderr.on("data", take);
    this.exited = new Promise((resolve) => this.process.on("exit", (code) => resolve(code)));
  }
  // Resolves with the first match of `pattern` in the output after `from`.
  waitFor(pattern, timeoutMs = 10000, from = 0) {
    return new Promise((resolve, reject) => {
      const check = () => {
        const match = this.output.slice(from).match(pattern);
        if (match) {
          clearTimeout(timer);
          resolve(match);
          return true;
        }
        return false;
      };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== check);
        reject(new Error(`no ${pattern} within ${timeoutMs} ms in:\n${this.output.slice(-3000)}`));
      }, timeoutMs);
      if (!check()) this.waiters.push(check);
    });
  }
  async stop(signal = "SIGTERM") {
    if (this.process.exitCode === null && this.process.signalCode === null) {
      this.process.kill(signal);
      const ended = await Promise.race([this.exited, sleep(5000).then(() => "late")]);
      if (ended === "late") this.process.kill("SIGKILL");
    }
    return this.exited;
  }
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The simulator's key events ("press A") with their times, after `from` in its output.
export function keyEvents(sim, from = 0) {
  const events = [];
  for (const line of sim.output.slice(from).split("\n")) {
    const match = line.match(/^@([0-9.]+) ((press|release) \S+)$/);
    if (match) events.push({ at: Number(match[1]), text: match[2] });
  }
  return events;
}

export async function waitForKeys(sim, count, from, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  while (keyEvents(sim, from).length < count && Date.now() < end) await sleep(50);
  return keyEvents(sim, from);
}

// Each key pressed has been released again.
export function heldKeys(events) {
  const held = new Set();
  for (const { text } of events) {
    const [what, key] = text.split(" ");
    if (what === "press") held.add(key);
    else held.delete(key);
  }
  return [...held];
}

export async function startSimulator() {
  const sim = new Child(simulator, ["--timestamps"]);
  const [device] = await sim.waitFor(/^\/dev\/\S+/m);
  return { sim, device };
}

// The program with --web on a free port; its address from its console line (which carries no
// secret), the login link as a user gets it: fm77av-keyboard --web-login.
export async function startProgram({ device, port, headless, env = {} }) {
  port ??= await freePort();
  const args = [...(headless ? ["--headless"] : []), "--web", `127.0.0.1:${port}`, device];
  const environment = { ...process.env, XDG_STATE_HOME: path.join(scratch, "state"),
                        STATE_DIRECTORY: "", ...env };
  const child = new Child(program, args, { env: environment });
  const [, base] = await child.waitFor(
    /^Web panel on (\S+) \(the login link: fm77av-keyboard --web-login\)$/m);
  await child.waitFor(/^Ready on port/m, 15000);
  const output = execFileSync(program, ["--web-login"], { env: environment }).toString();
  const [, login] = output.match(/^Log in with (\S+)$/m);
  const token = new URL(login).searchParams.get("token");
  return { child, base, login, token, port };
}

export async function startXvfb() {
  const xvfb = new Child("Xvfb", ["-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"]);
  const [, number] = await xvfb.waitFor(/^(\d+)$/m);
  return { xvfb, display: `:${number}` };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: browserPath,
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

export async function shownState(page) {
  return page.evaluate(async () => (await fetch("/api/state")).json());
}

// Stops every child started, whatever happened.
export async function stopChildren() {
  for (const child of children) await child.stop("SIGKILL");
}
