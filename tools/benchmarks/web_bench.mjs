// fm77av-bench web's browser: Debian's chromium, driven by Playwright, logs in to the program's
// page, focuses the Keyboard area and taps letters 20 to 35 ms apart. Before each keydown it
// prints "down I MS", MS the time on CLOCK_MONOTONIC (node's hrtime) just before the key is
// handed to the browser; then "done". Arguments: the login link and the number of taps.
// PLAYWRIGHT_FROM names a folder whose node_modules has playwright-core.
import { createRequire } from "node:module";

const require = createRequire((process.env.PLAYWRIGHT_FROM ?? ".") + "/");
const { chromium } = require("playwright-core");
const [login, countText] = process.argv.slice(2);
const count = Number(countText);
const now = () => Number(process.hrtime.bigint()) / 1e6;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
try {
  const page = await browser.newPage();
  await page.goto(login);
  await page.waitForFunction(() =>
    document.getElementById("liveState").textContent === "Live keys: connected" &&
    document.getElementById("status").textContent === "Ready");
  await page.focus("#keyArea");
  for (let i = 0; i < count; ++i) {
    const letter = String.fromCharCode(65 + (i % 26));
    console.log(`down ${i} ${now().toFixed(4)}`);
    await page.keyboard.down("Key" + letter);
    await page.keyboard.up("Key" + letter);
    await sleep(20 + Math.random() * 15);
  }
  console.log("done");
} finally {
  await browser.close();
}
