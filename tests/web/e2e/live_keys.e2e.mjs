// The browser as a keyboard, end to end: the page's Keyboard area and its on-screen FM77AV
// keyboard in Debian's chromium, against the real program and the simulated transceiver. The
// keys typed in the page reach the device as the window's own keys do; a page that goes away
// leaves nothing held; kept texts outlive a restart; a phone sees the state and what to do.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, rmSync, symlinkSync } from "node:fs";
import path from "node:path";
import {
  scratch, sleep, keyEvents, waitForKeys, heldKeys, startSimulator, startProgram, startXvfb,
  launchBrowser, shownState, stopChildren,
} from "./support.mjs";

const state = path.join(scratch, "live-state");
const docs = process.env.FM77AV_DOCS;  // where the keyboard's screenshots go, when set
const phone = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true };

let browser;
before(async () => {
  mkdirSync(scratch, { recursive: true });
  rmSync(state, { recursive: true, force: true });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await stopChildren();
});

const start = (options) => startProgram({ ...options, env: { XDG_STATE_HOME: state, ...options.env } });

async function stopAll(run, ...others) {
  const status = run ? await run.child.stop() : 0;
  for (const other of others) await other.stop();
  assert.equal(status, 0, run?.child.output.slice(-2000));
}

// The keys pressed and released since `mark`, once `count` have come and nothing more follows.
async function settledKeys(sim, mark, count) {
  await waitForKeys(sim, count, mark);
  let seen = -1;
  while (keyEvents(sim, mark).length !== seen) {
    seen = keyEvents(sim, mark).length;
    await sleep(300);
  }
  return keyEvents(sim, mark).map((e) => e.text);
}

// Key events with a held key's repeats folded into its press: in DIRECT a key down is held, and
// the program repeats it every 18 ms until its release comes, which a loaded machine may bring
// later than that.
function withoutRepeats(texts) {
  const held = new Set();
  return texts.filter((text) => {
    const [what, key] = text.split(" ");
    if (what === "release") {
      held.delete(key);
      return true;
    }
    if (held.has(key)) return false;
    held.add(key);
    return true;
  });
}

// The key events since `mark` once `check` holds for them, or when `timeoutMs` is up.
async function keysUntil(sim, mark, check, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  while (!check(keyEvents(sim, mark)) && Date.now() < end) await sleep(50);
  return keyEvents(sim, mark);
}

async function openPage(run, options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(run.login);
  await page.locator("#status", { hasText: "Ready" }).waitFor();
  await page.locator("#liveState", { hasText: "connected" }).waitFor();
  await page.waitForFunction(() => document.getElementById("liveState").textContent ===
                                   "Live keys: connected");
  return { context, page };
}

async function setMode(page, mode) {
  await page.check(`input[name=mode][value=${mode}]`);
  await page.waitForFunction(async (m) => (await (await fetch("/api/state")).json()).mode === m, mode);
}

test("the Keyboard area types as the window does, in TRANSLATION, RKANA and DIRECT", async () => {
  const { xvfb, display } = await startXvfb();
  const { sim, device } = await startSimulator();
  const run = await start({ device, headless: false, env: { DISPLAY: display } });
  const xdotool = (...args) => execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: display } })
    .toString().trim();
  try {
    const window = xdotool("search", "--sync", "--name", "Main Window").split("\n")[0];
    const { context, page } = await openPage(run);
    const throughTheWindow = async (text, count) => {
      xdotool("windowfocus", "--sync", window);
      const mark = sim.output.length;
      xdotool("type", "--delay", "60", text);
      return settledKeys(sim, mark, count);
    };
    const throughThePage = async (text, count) => {
      await page.focus("#keyArea");
      const mark = sim.output.length;
      await page.keyboard.type(text, { delay: 30 });
      return settledKeys(sim, mark, count);
    };

    const listing = '10 PRINT "HI"';
    const window1 = await throughTheWindow(listing, 26);
    assert.ok(window1.includes("press P"), window1.join());
    assert.deepEqual(await throughThePage(listing, window1.length), window1);

    await setMode(page, "RKANA");
    const kana = await throughTheWindow("kana", 4);
    assert.ok(kana.includes("press T") && kana.includes("press U"), kana.join());
    assert.deepEqual(await throughThePage("kana", kana.length), kana);

    // DIRECT by position, with a JIS keyboard's codes for the keys right of P, the ] key left
    // of Enter (the backslash's code, typing ]), the Ro key and the Yen key (which Playwright's layout lacks: sent as the browser would).
    await setMode(page, "DIRECT");
    await page.focus("#keyArea");
    let mark = sim.output.length;
    for (const code of ["KeyQ", "BracketLeft", "BracketRight", "Backslash"]) {
      await page.keyboard.press(code);
    }
    await page.evaluate(() => {
      const area = document.getElementById("keyArea");
      for (const [code, key] of [["IntlYen", "\\"], ["IntlRo", "\\"], ["Backslash", "]"]]) {
        for (const type of ["keydown", "keyup"]) {
          area.dispatchEvent(new KeyboardEvent(type, { code, key, bubbles: true }));
        }
      }
    });
    assert.deepEqual(withoutRepeats(await settledKeys(sim, mark, 14)),
      ["press Q", "release Q", "press AT", "release AT", "press LEFT_SQUARE_BRACKET",
       "release LEFT_SQUARE_BRACKET", "press YEN", "release YEN", "press YEN", "release YEN",
       "press DOUBLE_QUOTE", "release DOUBLE_QUOTE", "press RIGHT_SQUARE_BRACKET",
       "release RIGHT_SQUARE_BRACKET"]);
    // Tab and Backspace stay the FM77AV's while the area has the focus.
    mark = sim.output.length;
    await page.keyboard.press("Tab");
    await page.keyboard.press("Backspace");
    assert.deepEqual(withoutRepeats(await settledKeys(sim, mark, 4)),
      ["press TAB", "release TAB", "press BACKSPACE", "release BACKSPACE"]);
    assert.equal(await page.evaluate(() => document.activeElement.id), "keyArea");
    await context.close();
  } finally {
    await stopAll(run, sim, xvfb);
  }
});

test("a page's held keys are its own: let go when it closes, another page's kept", async () => {
  const { sim, device } = await startSimulator();
  const run = await start({ device, headless: true });
  try {
    const first = await openPage(run);
    const second = await openPage(run);
    await setMode(first.page, "DIRECT");
    await first.page.focus("#keyArea");
    await second.page.focus("#keyArea");
    // A held key repeats at the device, so a count of events says nothing of S: each key is
    // waited for by name, A before S is pressed, as two pages' sockets keep no order between them.
    const pressed = (events) => events.filter((e) => e.text.startsWith("press")).map((e) => e.text)
      .filter((t, i, all) => all.indexOf(t) === i);
    let mark = sim.output.length;
    await first.page.keyboard.down("KeyA");
    await keysUntil(sim, mark, (events) => pressed(events).includes("press A"));
    await second.page.keyboard.down("KeyS");
    assert.deepEqual(pressed(await keysUntil(sim, mark, (events) => pressed(events).length >= 2)),
      ["press A", "press S"]);

    // The first page closes with A down: A is let go within the second, S stays held (and
    // repeats meanwhile).
    mark = sim.output.length;
    const closed = Date.now();
    await first.context.close();
    const isRelease = (e) => e.text === "release A";
    const events = await keysUntil(sim, mark, (seen) => seen.some(isRelease), 3000);
    const release = events.find(isRelease);
    assert.ok(release, events.map((e) => e.text).join());
    assert.ok(Date.now() - closed < 1500, "released within the second");
    assert.deepEqual((await shownState(second.page)).heldKeys, ["S"]);
    await second.page.keyboard.up("KeyS");
    await second.page.waitForFunction(async () =>
      (await (await fetch("/api/state")).json()).heldKeys.length === 0);
    await second.context.close();
  } finally {
    await stopAll(run, sim);
  }
});

test("the on-screen keyboard on a phone: PF1, a latched SHIFT, a long press, kana", async () => {
  const { sim, device } = await startSimulator();
  const run = await start({ device, headless: true });
  try {
    const { context, page } = await openPage(run, phone);
    const key = (name) => page.locator(`#fmKeyboard [data-name="${name}"]`);
    for (const name of ["BREAK", "PF1", "PF10", "NUM_9", "UP", "KANA", "RIGHT_SHIFT"]) {
      assert.ok(await key(name).isVisible(), name);
    }
    let mark = sim.output.length;
    await key("PF1").tap();
    assert.deepEqual(await settledKeys(sim, mark, 2), ["press PF1", "release PF1"]);

    mark = sim.output.length;
    await key("LEFT_SHIFT").tap();
    assert.match(await key("LEFT_SHIFT").getAttribute("class"), /latched/);
    await key("A").tap();
    assert.deepEqual(await settledKeys(sim, mark, 4),
      ["press LEFT_SHIFT", "press A", "release A", "release LEFT_SHIFT"]);
    assert.doesNotMatch(await key("LEFT_SHIFT").getAttribute("class"), /latched/);

    // A long press holds the key: the program repeats it at the device until the finger lifts,
    // and the page shows it held.
    mark = sim.output.length;
    const box = await key("UP").boundingBox();
    const touch = { pointerId: 7, pointerType: "touch", isPrimary: true, bubbles: true,
                    clientX: box.x + box.width / 2, clientY: box.y + box.height / 2 };
    await key("UP").dispatchEvent("pointerdown", touch);
    await page.locator('#fmKeyboard [data-name="UP"].held').waitFor();
    await sleep(600);
    await key("UP").dispatchEvent("pointerup", touch);
    const held = await settledKeys(sim, mark, 3);
    assert.ok(held.filter((t) => t === "press UP").length >= 5, held.join());
    assert.equal(held[held.length - 1], "release UP");

    // KANA on: the kana legends show, and a key types its kana's key.
    mark = sim.output.length;
    await key("KANA").tap();
    await page.locator("#kanaLock", { hasText: "LOCK ON" }).waitFor();
    assert.equal(await key("T").locator(".kana").isVisible(), true);
    assert.equal(await key("T").locator(".kana").textContent(), "ｶ");
    await key("T").tap();
    assert.deepEqual(await settledKeys(sim, mark, 4),
      ["press KANA", "release KANA", "press T", "release T"]);
    await key("KANA").tap();
    await page.locator("#kanaLock", { hasText: "LOCK OFF" }).waitFor();

    if (docs) {
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: path.join(docs, "web-keyboard-phone.png"), fullPage: true });
    }
    await context.close();
  } finally {
    await stopAll(run, sim);
  }
});

test("kept texts: typed with one tap, still there after a restart; Ctrl+Enter types the box", async () => {
  const { sim, device } = await startSimulator();
  let run = await start({ device, headless: true });
  try {
    let { context, page } = await openPage(run);
    await page.fill("#text", "ab");
    let mark = sim.output.length;
    await page.focus("#text");
    await page.keyboard.press("Control+Enter");
    assert.deepEqual(await settledKeys(sim, mark, 4), ["press A", "release A", "press B", "release B"]);

    await page.fill("#text", "q\n");
    await page.fill("#keepName", "listing");
    await page.click("#keep");
    await page.locator("#texts button.text-name", { hasText: "listing" }).waitFor();
    await context.close();

    await run.child.stop();
    run = await start({ device, headless: true, port: run.port });
    ({ context, page } = await openPage(run));
    mark = sim.output.length;
    await page.locator("#texts button.text-name", { hasText: "listing" }).click();
    assert.deepEqual(await settledKeys(sim, mark, 4),
      ["press Q", "release Q", "press RETURN", "release RETURN"]);
    if (docs) {
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.focus("#keyArea");
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: path.join(docs, "web-keyboard-laptop.png") });
    }
    await context.close();
  } finally {
    await stopAll(run, sim);
  }
});

test("on a phone the state stays in view and says what to do when the transceiver is unplugged", async () => {
  const { sim, device } = await startSimulator();
  // The device by a name of this test's own: a pseudo-terminal's number is given again to the
  // next one opened, maybe another test's, held by it, which the box would find there.
  const link = path.join(scratch, "unplugged-transceiver");
  rmSync(link, { force: true });
  symlinkSync(device, link);
  const run = await start({ device: link, headless: true });
  try {
    const { context, page } = await openPage(run, { viewport: { width: 390, height: 844 }, hasTouch: true,
                                                    isMobile: true });
    await sim.stop();
    rmSync(link);
    await page.locator("#advice", { hasText: "No transceiver: plug it in; the box is looking for it" })
      .waitFor({ timeout: 15000 });
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await sleep(200);
    const bar = await page.locator("#bar").boundingBox();
    assert.ok(Math.abs(bar.y) < 1, `the bar is at ${bar.y}`);
    assert.equal(await page.locator("#advice").isVisible(), true);
    // The controls that type say why they are off.
    assert.equal(await page.isDisabled("#type"), true);
    assert.match(await page.locator("#reason").textContent(), /^Not Ready: No transceiver/);
    await context.close();
  } finally {
    await stopAll(run);
  }
});
