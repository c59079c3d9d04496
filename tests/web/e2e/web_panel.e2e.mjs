// The web panel end to end: Debian's chromium, driven headless by Playwright, against the real
// program (with --headless, and with its window under Xvfb) and the simulated transceiver.
// Run by CTest: node --test web_panel.e2e.mjs, with FM77AV_PROGRAM, FM77AV_SIM and
// FM77AV_SCRATCH set (see tests/web/CMakeLists.txt).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, copyFileSync, existsSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import http from "node:http";
import path from "node:path";
// The helpers every browser test shares.
import {
  Child, children, freePort, heldKeys, keyEvents, launchBrowser, program, scratch, shownState,
  sleep, startSimulator, startXvfb, waitForKeys,
} from "./support.mjs";

const screenshot = process.env.FM77AV_SCREENSHOT;

const stateEnv = () => ({ ...process.env, XDG_STATE_HOME: path.join(scratch, "state"), STATE_DIRECTORY: "" });

// The login link as the user gets it off a terminal: fm77av-keyboard --web-login.
function loginLink() {
  const output = execFileSync(program, ["--web-login"], { env: stateEnv() }).toString();
  const [, link] = output.match(/^Log in with (\S+)$/m);
  return link;
}

// The program with --web on a free port; its address from its console line (which, off a
// terminal, carries no secret), the login link from --web-login.
async function startProgram({ device, port, headless, env = {} }) {
  port ??= await freePort();
  const args = [...(headless ? ["--headless"] : []), "--web", `127.0.0.1:${port}`, device];
  const child = new Child(program, args, { env: { ...stateEnv(), ...env } });
  const [, base] = await child.waitFor(
    /^Web panel on (\S+) \(the login link: fm77av-keyboard --web-login\)$/m);
  await child.waitFor(/^Ready on port/m, 15000);
  const login = loginLink();
  assert.equal(login.startsWith(base + "?token="), true, login);
  const token = new URL(login).searchParams.get("token");
  assert.equal(child.output.includes(token), false, "the token stays off a journal");
  return { child, base, login, token, port };
}

// A page of another origin (another site, as far as the browser knows), serving `html`.
async function otherSite(html) {
  const site = http.createServer((_, response) => {
    response.setHeader("Content-Type", "text/html");
    response.end(html);
  });
  await new Promise((resolve) => site.listen(0, "127.0.0.1", resolve));
  return { site, url: `http://localhost:${site.address().port}/` };
}

let browser;
before(async () => {
  mkdirSync(scratch, { recursive: true });
  rmSync(path.join(scratch, "state"), { recursive: true, force: true });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  for (const child of children) await child.stop("SIGKILL");
});

// Stops the program, then the rest, whatever happened; then checks the program ended well.
async function stopAll(run, ...others) {
  const status = run ? await run.child.stop() : 0;
  for (const other of others) await other.stop();
  assert.equal(status, 0, run?.child.output.slice(-2000));
}

test("headless: login, typing with BASIC, Stop, the mode, the limits and a dropped connection", async () => {
  const { sim, device } = await startSimulator();
  let run = await startProgram({ device, headless: true });
  try {
    // Without the token: 401 for the page and for the API.
    assert.equal((await fetch(run.base)).status, 401);
    assert.equal((await fetch(run.base + "api/state")).status, 401);
    assert.equal((await fetch(run.base + "api/stop", { method: "POST", body: "" })).status, 401);
    assert.equal((await fetch(run.base + "api/state",
      { headers: { Authorization: "Bearer " + "0".repeat(64) } })).status, 401);

    const context = await browser.newContext({ viewport: { width: 390, height: 844 } });
    const page = await context.newPage();
    await page.goto(run.login);
    assert.equal(new URL(page.url()).search, "", "the token leaves the address bar");
    await page.locator("#status", { hasText: "Ready" }).waitFor();
    assert.equal(await page.locator("#device").textContent(), `${device} (port 1)`);
    const cookies = await context.cookies();
    assert.equal(cookies.length, 1);
    assert.equal(cookies[0].name, `fm77av_session_${run.port}`);
    assert.notEqual(cookies[0].value, run.token, "a session, not the token");
    assert.equal(cookies[0].httpOnly, true);
    assert.equal(cookies[0].sameSite, "Lax");
    const session = `${cookies[0].name}=${cookies[0].value}`;

    // A pasted two-line listing with BASIC reaches the device with its line delay.
    let mark = sim.output.length;
    // With the keyboard alone: the text, Tab to BASIC, Space, Tab to Type, Enter.
    await page.focus("#text");
    await page.keyboard.type("10 ?1\n20 END\n");
    await page.keyboard.press("Tab");
    await page.keyboard.press("Space");
    assert.equal(await page.isChecked("#basic"), true);
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await page.locator("#progressText", { hasText: "Done" }).waitFor({ timeout: 15000 });
    assert.equal(await page.evaluate(() => $("progress").value / $("progress").max), 1);
    let events = keyEvents(sim, mark);
    const typed = events.filter((e) => e.text.startsWith("press")).map((e) => e.text.slice(6));
    assert.deepEqual(typed.filter((k) => k !== "LEFT_SHIFT"),
      ["NUM_1", "NUM_0", "MID_SPACE", "SLASH", "NUM_1", "RETURN",
       "NUM_2", "NUM_0", "MID_SPACE", "E", "N", "D", "RETURN"]);
    const firstReturn = events.findIndex((e) => e.text === "release RETURN");
    const gap = events[firstReturn + 1].at - events[firstReturn].at;
    assert.ok(gap >= 450, `line delay ${gap} ms`);
    assert.deepEqual(heldKeys(events), []);

    // Stop stops it, with nothing held.
    mark = sim.output.length;
    await page.uncheck("#basic");
    await page.fill("#text", "A".repeat(300));
    await page.click("#type");
    await page.locator("#progressText", { hasText: /AUTO TYPING [1-9]\d*\/300 CHARS/ }).waitFor();
    await page.click("#stop");
    await page.locator("#notice", { hasText: "Automatic typing stopped." }).waitFor();
    await sleep(300);
    events = keyEvents(sim, mark);
    assert.ok(events.length < 600, "typing stopped before the end");
    assert.deepEqual(heldKeys(events), []);
    assert.notEqual(await page.locator("#progressText").textContent(), "Done");

    // CAPS is one stroke, and the page follows the lock it turns.
    mark = sim.output.length;
    await page.click("#caps");
    await page.locator("#capsLock", { hasText: "LOCK ON" }).waitFor();
    assert.deepEqual((await waitForKeys(sim, 2, mark)).map((e) => e.text), ["press CAPS", "release CAPS"]);
    await page.click("#caps");
    await page.locator("#capsLock", { hasText: "LOCK OFF" }).waitFor();

    // A mode change shows on the page.
    await page.check("input[name=mode][value=RKANA]");
    await page.waitForFunction(async () => (await (await fetch("/api/state")).json()).mode === "RKANA");
    assert.equal(await page.isChecked("input[name=mode][value=RKANA]"), true);
    assert.equal(await page.isVisible("#directOptions"), false);
    await page.check("input[name=mode][value=DIRECT]");
    await page.locator("#directOptions").waitFor({ state: "visible" });
    await page.check("#lmrSpace");
    await page.waitForFunction(async () => (await (await fetch("/api/state")).json()).lmrSpace);

    // A page of another origin posting with the cookie is refused, and changes nothing.
    const attacker = http.createServer((_, response) => {
      response.setHeader("Content-Type", "text/html");
      response.end(`<script>fetch("${run.base}api/mode?mode=RKANA",
        {method: "POST", mode: "no-cors", credentials: "include"}).finally(() => document.title = "sent")</script>`);
    });
    await new Promise((resolve) => attacker.listen(0, "127.0.0.1", resolve));
    const evil = await context.newPage();
    await evil.goto(`http://127.0.0.1:${attacker.address().port}/`);
    await evil.waitForFunction(() => document.title === "sent");
    attacker.close();
    await evil.close();
    assert.equal((await shownState(page)).mode, "DIRECT");
    const crossOrigin = await fetch(run.base + "api/mode?mode=RKANA", {
      method: "POST", body: "",
      headers: { Cookie: session, Origin: "http://attacker.example" },
    });
    assert.equal(crossOrigin.status, 403);
    assert.equal((await shownState(page)).mode, "DIRECT");

    // A 2 MiB text is refused with 413, and the program goes on.
    const big = await fetch(run.base + "api/type", {
      method: "POST", body: "A".repeat(2 * 1024 * 1024),
      headers: { Authorization: `Bearer ${run.token}` },
    }).catch((e) => ({ status: `failed: ${e}` }));
    assert.equal(big.status, 413);
    const state = await (await fetch(run.base + "api/state",
      { headers: { Authorization: `Bearer ${run.token}` } })).json();
    assert.equal(state.status, "Ready");
    assert.equal(state.typing, false);

    // curl's way: a file typed with the Bearer header.
    mark = sim.output.length;
    const curl = execFileSync("curl", ["-s", "-o", "/dev/null", "-w", "%{http_code}",
      "-H", `Authorization: Bearer ${run.token}`, "--data-binary", "q", run.base + "api/type"]);
    assert.equal(curl.toString(), "202");
    await waitForKeys(sim, 2, mark);
    assert.deepEqual(keyEvents(sim, mark).map((e) => e.text), ["press Q", "release Q"]);

    if (screenshot) {
      await page.check("input[name=mode][value=TRANSLATION]");
      await page.fill("#text", '10 PRINT "HELLO, FM77AV"\n20 GOTO 10\n');
      await page.locator("#directOptions").waitFor({ state: "hidden" });
      await page.setViewportSize({ width: 520, height: 900 });
      await page.screenshot({ path: screenshot, fullPage: true });
    }

    // The program goes away: the page says so, and comes back with the program.
    await run.child.stop();
    await page.locator("#offline").waitFor({ state: "visible" });
    run = await startProgram({ device, headless: true, port: run.port });
    await page.locator("#offline").waitFor({ state: "hidden", timeout: 15000 });
    await page.locator("#status", { hasText: "Ready" }).waitFor();
    await context.close();
  } finally {
    await stopAll(run, sim);
  }
});

test("window: the page beside the panel, a mode that changes what a key types, SAVE LOG", async () => {
  const { xvfb, display } = await startXvfb();
  const { sim, device } = await startSimulator();
  const run = await startProgram({ device, headless: false, env: { DISPLAY: display } });
  const xdotool = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display } })
    .toString().trim();
  try {
    const window = xdotool("search", "--sync", "--name", "Main Window").split("\n")[0];
    const context = await browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    await page.goto(run.login);
    await page.locator("#status", { hasText: "Ready" }).waitFor();

    // TRANSLATION types the letters; RKANA, chosen on the page, the kana they spell.
    xdotool("windowfocus", "--sync", window);
    let mark = sim.output.length;
    xdotool("type", "--delay", "40", "ka");
    assert.deepEqual((await waitForKeys(sim, 4, mark)).map((e) => e.text),
      ["press K", "release K", "press A", "release A"]);
    await page.check("input[name=mode][value=RKANA]");
    await page.waitForFunction(async () => (await (await fetch("/api/state")).json()).mode === "RKANA");
    xdotool("windowfocus", "--sync", window);
    mark = sim.output.length;
    xdotool("type", "--delay", "40", "kya");
    assert.deepEqual((await waitForKeys(sim, 6, mark)).map((e) => e.text),
      ["press G", "release G", "press LEFT_SHIFT", "press 7", "release 7", "release LEFT_SHIFT"]);

    // SAVE LOG on the page downloads what the panel's button writes to comlog.bin.
    const before = await Promise.all([page.waitForEvent("download"), page.click("#saveLog")]);
    const downloaded = readFileSync(await before[0].path());
    assert.equal(before[0].suggestedFilename(), "comlog.bin");
    const from = run.child.output.length;
    xdotool("mousemove", "--window", window, "228", "426", "click", "1");
    const [, saved] = await run.child.waitFor(/^Saved traffic log to (\S+)$/m, 10000, from);
    const written = readFileSync(saved);
    const afterwards = await Promise.all([page.waitForEvent("download"), page.click("#saveLog")]);
    const downloadedAgain = readFileSync(await afterwards[0].path());
    // Nothing but the same log, grown only by what was sent in between.
    assert.ok(downloaded.length > 0);
    assert.deepEqual(written.subarray(0, downloaded.length), downloaded);
    assert.deepEqual(downloadedAgain.subarray(0, written.length), written);
    await context.close();
  } finally {
    await stopAll(run, sim, xvfb);
  }
});

test("the login link from another site, wrong links from anywhere, a renewed token", async () => {
  const { sim, device } = await startSimulator();
  let run = await startProgram({ device, headless: true });
  try {
    const context = await browser.newContext();
    // A link followed from a page elsewhere (a web mail, a chat) lands logged in.
    const mail = await otherSite(`<a id="link" href="${run.login}">the box</a>`);
    const page = await context.newPage();
    await page.goto(mail.url);
    await page.click("#link");
    await page.locator("#status", { hasText: "Ready" }).waitFor();
    assert.equal(new URL(page.url()).search, "", "the token leaves the address bar");
    mail.site.close();

    // Eleven image loads of wrong login links from another site's page, twice: the owner's
    // page, its changes, a new login and the Bearer token all go on working.
    const images = await otherSite(
      Array.from({ length: 11 }, (_, i) => `<img src="${run.base}?token=x${i}">`).join("") +
      `<script>onload = () => document.title = "loaded"</script>`);
    const other = await context.newPage();
    for (let round = 0; round < 2; ++round) {
      await other.goto(images.url);
      await other.waitForFunction(() => document.title === "loaded");
    }
    images.site.close();
    await other.close();
    await page.check("input[name=mode][value=RKANA]");
    await page.waitForFunction(async () => (await (await fetch("/api/state")).json()).mode === "RKANA");
    assert.equal((await fetch(run.base + "api/state",
      { headers: { Authorization: `Bearer ${run.token}` } })).status, 200);
    const second = await (await browser.newContext()).newPage();
    await second.goto(run.login);
    await second.locator("#status", { hasText: "Ready" }).waitFor();
    await second.context().close();

    // The README's way to a new token: the file removed, the program started again. The open
    // tab says so once, and stops asking.
    await run.child.stop();
    rmSync(path.join(scratch, "state", "fm77av-keyboard", "web-token"));
    run = await startProgram({ device, headless: true, port: run.port });
    await page.locator("#loggedOut",
      { hasText: "The box's access token changed: open the new login link" })
      .waitFor({ timeout: 15000 });
    let asked = 0;
    page.on("request", () => ++asked);
    await sleep(5000);
    assert.equal(asked, 0, "a logged-out tab stops retrying");
    // The new link works in that tab.
    await page.goto(run.login);
    await page.locator("#status", { hasText: "Ready" }).waitFor();
    await context.close();
  } finally {
    await stopAll(run, sim);
  }
});

// The README's and the man page's curl examples, run as they are written (the port aside):
// a listing of 20 KiB is typed (curl sends it form-encoded).
function documentedCurl(source) {
  const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
  const text = readFileSync(path.join(root, source)).toString();
  if (source.endsWith(".md")) {
    return text.match(/^ {4}(curl .*--data-binary @listing\.bas.*)$/m)[1];
  }
  const example = text.match(/For example:\n\.PP\n\.nf\n([\s\S]*?)\n\.fi/)[1];
  return example.replace(/\\-/g, "-").replace(/\\\\\n\s*/g, "");
}

test("the documented curl examples type a long listing; SIGTERM with slow clients", async () => {
  const { sim, device } = await startSimulator();
  const run = await startProgram({ device, headless: true });
  const work = path.join(scratch, "curl");
  mkdirSync(work, { recursive: true });
  let listing = "";
  for (let line = 10; listing.length < 20 * 1024; line += 10) listing += `${line} PRINT "A=B&C"\n`;
  writeFileSync(path.join(work, "listing.bas"), listing);
  const bearer = { headers: { Authorization: `Bearer ${run.token}` } };
  try {
    for (const source of ["README.md", "packaging/fm77av-keyboard.1.in"]) {
      const command = documentedCurl(source).replaceAll(":8077/", `:${run.port}/`);
      const answer = execFileSync("bash", ["-c", command],
        { cwd: work, env: { ...process.env, T: run.token } }).toString();
      assert.equal(answer.trim(), '{"ok":true}', `${source}: ${command}`);
      await sleep(200);
      const state = await (await fetch(run.base + "api/state", bearer)).json();
      // With BASIC the progress counts lines.
      assert.equal(state.inLines, true, source);
      assert.equal(state.total, listing.split("\n").length - 1, source);
      await fetch(run.base + "api/stop", { method: "POST", body: "", ...bearer });
    }

    // Slow clients of every kind connected: the program still ends soon after its closing
    // exchange.
    const slow = [];
    for (let i = 0; i < 20; ++i) {
      const socket = connect(run.port, "127.0.0.1");
      socket.on("error", () => {});
      socket.write("GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
      slow.push(socket);
    }
    const drip = setInterval(() => slow.forEach((s) => s.write("X-Drip: 1\r\n")), 300);
    const stream = await fetch(run.base + "api/events", bearer);
    assert.equal(stream.status, 200);
    await sleep(500);
    const mark = sim.output.length;
    run.child.process.kill("SIGTERM");
    await sim.waitFor(/line closed by the emulator$/m, 10000, mark);
    const closed = Date.now();
    const status = await run.child.exited;
    const late = Date.now() - closed;
    clearInterval(drip);
    slow.forEach((s) => s.destroy());
    assert.equal(status, 0, run.child.output.slice(-2000));
    assert.ok(late < 1000, `ended ${late} ms after the closing exchange`);
  } finally {
    await stopAll(null, sim);
  }
});
