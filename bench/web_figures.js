// bench/web-figures: the page's figures in chromium (see bench/web-figures).
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const h = require("../tests/browser/harness.js");

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? Number(process.argv[at + 1]) : fallback;
}
const seconds = option("--seconds", 10);
const loads = option("--loads", 5);
const kTicks = 100; // USER_HZ: /proc/PID/stat counts CPU time in 1/100 s

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}

// Chromium's processes of the profile `profile`: the browser (whose command
// line names the profile) and every process under it, by their --type.
// (Chromium's other processes rewrite their command line as one string.)
function chromiumProcesses(profile) {
  const parents = new Map();
  const commandLines = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
      commandLines.set(Number(entry), fs.readFileSync(`/proc/${entry}/cmdline`, "utf8").split(/[\0 ]/));
    } catch {
      // gone meanwhile
    }
  }
  const browsers = [...commandLines].filter(([, line]) =>
    line.some((part) => part === `--user-data-dir=${profile}`) && !line.some((part) => part.startsWith("--type=")));
  const found = [];
  const ours = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at)) {
      if (browsers.some(([browser]) => browser === at)) return true;
    }
    return false;
  };
  for (const [pid, line] of commandLines) {
    if (!ours(pid)) continue;
    const type = (line.find((part) => part.startsWith("--type=")) || "--type=browser").slice(7);
    found.push({ pid, type });
  }
  return found;
}

function cpuTicks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

// CPU by process type over `ms` while `during` runs, in percent of a core.
async function cpuOver(profile, ms, during) {
  const processes = chromiumProcesses(profile);
  const before = processes.map((p) => cpuTicks(p.pid));
  const started = process.hrtime.bigint();
  await during();
  const elapsedS = Number(process.hrtime.bigint() - started) / 1e9;
  const byType = {};
  processes.forEach((p, i) => {
    byType[p.type] = (byType[p.type] || 0) + (cpuTicks(p.pid) - before[i]) / kTicks / elapsedS * 100;
  });
  return byType;
}

function formatCpu(byType) {
  const renderer = (byType.renderer || 0).toFixed(1);
  const others = Object.entries(byType).filter(([type]) => type !== "renderer")
    .map(([type, value]) => `${type} ${value.toFixed(1)}%`).join(", ");
  return `page (renderer) ${renderer}%; ${others}`;
}

// Presses `key` and says how long it took from the key event to the first
// display frame whose canvas passes `changed` (a test run in the page).
async function keyToPicture(page, key, changed) {
  await page.evaluate((test) => {
    const check = new Function("canvas", `return (${test})(canvas);`);
    window.keyPicture = new Promise((resolve) => {
      let keyAt = null;
      window.addEventListener("keydown", () => { keyAt = performance.now(); }, { capture: true, once: true });
      const look = () => {
        if (keyAt !== null && check(document.getElementById("screen"))) {
          resolve(performance.now() - keyAt);
        } else {
          requestAnimationFrame(look);
        }
      };
      requestAnimationFrame(look);
    });
  }, changed.toString());
  await page.keyboard.press(key);
  return page.evaluate(() => window.keyPicture);
}

// Whether row 25 shows anything: the start prompt stands there, and goes
// when the round starts. (Run in the page, so it uses nothing from here.)
const promptShown = (canvas) => canvas.getContext("2d").getImageData(0, 192, 320, 8).data
  .some((value, at) => at % 4 !== 3 && value !== 0);
const promptGone = (canvas) => !canvas.getContext("2d").getImageData(0, 192, 320, 8).data
  .some((value, at) => at % 4 !== 3 && value !== 0);

// A checksum of the whole picture, and whether it differs from the one
// taken before the key (both run in the page).
const pictureSum = (canvas) => {
  const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  let sum = canvas.width;
  for (let at = 0; at < data.length; at += 4) sum = (Math.imul(sum, 31) + data[at] * 65536 + data[at + 1] * 256 + data[at + 2]) | 0;
  return sum;
};
const pictureChanged = new Function("canvas", `return (${pictureSum})(canvas) !== window.pictureBefore;`);

(async () => {
  const server = await h.serve();
  const launched = await h.launch();
  const context = launched.context;
  try {
    console.log(`web figures, ${new Date().toISOString().slice(0, 16).replace("T", " ")} UTC`);
    console.log(`${os.cpus()[0].model}, ${os.cpus().length} cores; ${h.chromiumVersion()}`);

    // What one visit transfers, gzipped as sent.
    server.sent.length = 0;
    const first = await h.openPage(context, server);
    const sizes = {};
    for (const { name, bytes } of server.sent) sizes[name] = (sizes[name] || 0) + bytes;
    const kib = (bytes) => (bytes / 1024).toFixed(1);
    const wasmAndScript = (sizes["/zepra.wasm"] || 0) + (sizes["/zepra.js"] || 0);
    const everything = Object.values(sizes).reduce((a, b) => a + b, 0);
    console.log(`transferred: zepra.wasm ${kib(sizes["/zepra.wasm"])} KiB + zepra.js ${kib(sizes["/zepra.js"])} KiB` +
      ` = ${kib(wasmAndScript)} KiB (${wasmAndScript} bytes) gzipped; whole visit ${kib(everything)} KiB` +
      ` (${everything} bytes: ${Object.keys(sizes).map((name) => name.slice(1) || "index.html").join(", ")})`);
    await first.page.close();

    // Navigation to the first picture.
    const times = [];
    for (let i = 0; i < loads; i += 1) {
      const { page } = await h.openPage(context, server);
      times.push(await page.evaluate(() => Module.zepraPage.stats.firstPictureMs));
      await page.close();
    }
    console.log(`navigation to first picture (${loads} loads): median ${median(times).toFixed(0)} ms,` +
      ` max ${Math.max(...times).toFixed(0)} ms`);

    // CPU at the title prompt, and in rounds nobody steers.
    const { page, problems } = await h.openPage(context, server);
    page.on("crash", () => console.error("zepra: the page crashed", problems));
    await page.waitForTimeout(1000);
    const profile = h.profileOf(launched);
    const resting = await cpuOver(profile, seconds * 1000, () => page.waitForTimeout(seconds * 1000));
    console.log(`CPU at the title prompt over ${seconds} s: ${formatCpu(resting)}`);

    const toArena = await keyToPicture(page, "Shift+N", promptShown);
    await page.waitForTimeout(500);
    const playing = await cpuOver(profile, seconds * 1000, async () => {
      for (let s = 0; s < seconds; s += 1) {
        await page.keyboard.press("Enter");
        await page.waitForTimeout(1000);
      }
    });
    console.log(`CPU over ${seconds} s of rounds nobody steers: ${formatCpu(playing)}`);

    // Key to picture, each from a start prompt at rest.
    // (A crash's message stands on row 25 too, but only for the 1.8 s of its
    // pauses: a picture still for longer is a prompt.)
    const atPrompt = async () => {
      await page.waitForFunction(`(${promptShown})(document.getElementById("screen"))`, null, { timeout: 20000 });
      await page.waitForFunction(() => {
        const zepra = Module.zepraPage;
        if (zepra.stats.pictures !== window.lastPictures) {
          window.lastPictures = zepra.stats.pictures;
          window.stillSince = performance.now();
        }
        return performance.now() - window.stillSince > 2200;
      }, null, { timeout: 20000, polling: 50 });
    };
    const startPrompt = [];
    const inPlay = [];
    for (let i = 0; i < 5; i += 1) {
      await atPrompt();
      startPrompt.push(await keyToPicture(page, "Enter", promptGone));
      await page.waitForTimeout(500 + 37 * i);
      inPlay.push(await keyToPicture(page, "Shift+R", promptShown));
    }
    console.log(`key to picture: "N" at the title ${toArena.toFixed(0)} ms; Enter at a start prompt median` +
      ` ${median(startPrompt).toFixed(0)} ms, max ${Math.max(...startPrompt).toFixed(0)}; "R" in play median` +
      ` ${median(inPlay).toFixed(0)} ms, max ${Math.max(...inPlay).toFixed(0)}`);

    // Esc to the menu over the held game and Esc back, at the start prompt
    // "R" led to: from the key event to the first display frame whose
    // picture differs from the one before the key.
    await atPrompt();
    const menu = { open: [], close: [] };
    for (let i = 0; i < 5; i += 1) {
      for (const way of ["open", "close"]) {
        await page.evaluate((test) => { window.pictureBefore = new Function(`return (${test})`)()(document.getElementById("screen")); },
                            pictureSum.toString());
        menu[way].push(await keyToPicture(page, "Escape", pictureChanged));
        await page.waitForTimeout(300);
      }
    }
    console.log(`Esc to the menu shown at a start prompt: median ${median(menu.open).toFixed(0)} ms,` +
      ` max ${Math.max(...menu.open).toFixed(0)}; Esc to the menu gone: median ${median(menu.close).toFixed(0)} ms,` +
      ` max ${Math.max(...menu.close).toFixed(0)}`);
    await page.close();
  } finally {
    await launched.close();
    await server.close();
  }
})().catch((error) => {
  console.error("zepra:", error.message);
  process.exit(1);
});
