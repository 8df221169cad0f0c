// What the browser tests share: the site served on loopback by a small
// static server, Debian's chromium driven by playwright-core, the native
// program for reference pictures and replays, and PNG reading.
"use strict";

const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { chromium } = require("playwright-core");
const { PNG } = require("pngjs");

const root = path.resolve(__dirname, "..", "..");
const site = process.env.ZEPRA_SITE || path.join(root, "build-web", "site");
const binary = process.env.ZEPRA_BINARY || path.join(root, "build", "zepra");

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
};

// Serves `folder` on 127.0.0.1 at a free port; gzips what the browser
// accepts gzipped, as a static host would. Resolves to { url, close, sent }.
function serve(folder = site) {
  const sent = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(folder, name === "/" ? "index.html" : name);
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    let body = fs.readFileSync(file);
    const headers = { "Content-Type": kTypes[path.extname(file)] || "application/octet-stream" };
    if (/\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
      body = zlib.gzipSync(body, { level: 9 });
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    sent.push({ name, bytes: body.length });
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        sent,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  return null;
}

// Debian's chromium, headless, with a fresh profile that is removed after.
async function launch() {
  const executable = findChromium();
  if (!executable) throw new Error("chromium is not on PATH (scripts/install-deps installs it)");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zepra-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: executable,
    headless: true,
    acceptDownloads: true,
    viewport: { width: Number(process.env.ZEPRA_VIEW_WIDTH || 1024), height: Number(process.env.ZEPRA_VIEW_HEIGHT || 800) },
    args: [
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close, profile, executable };
}

// Debian's chromium as a phone: a touch screen of `viewport` CSS pixels
// (a browser of its own, since a profile's pages share one screen).
async function launchPhone(viewport) {
  const executable = findChromium();
  if (!executable) throw new Error("chromium is not on PATH (scripts/install-deps installs it)");
  const browser = await chromium.launch({
    executablePath: executable,
    headless: true,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
  return { context, close: () => browser.close() };
}

function profileOf(launched) {
  return launched.profile;
}

function chromiumVersion() {
  const executable = findChromium();
  const version = spawnSync(executable, ["--version"], { encoding: "utf8" });
  return (version.stdout || "chromium").trim();
}

// Opens the page at `query` ("?pace=400") and waits for its first picture.
async function openPage(context, server, query = "") {
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(message.text());
  });
  await page.goto(server.url + query);
  await page.waitForFunction(() => Module.zepraPage.stats.firstPictureMs !== null);
  return { page, problems };
}

// The canvas's own pixels (one per screen pixel), as RGBA bytes.
async function canvasPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height, data: Array.from(pixels.data) };
  });
  return { width, height, data: Buffer.from(data) };
}

// A PNG file as RGBA bytes.
function readPng(file) {
  const image = PNG.sync.read(fs.readFileSync(file));
  return { width: image.width, height: image.height, data: image.data };
}

// RGBA as a PNG file, to look at a picture that differs.
function writePng(file, picture) {
  const image = new PNG({ width: picture.width, height: picture.height });
  picture.data.copy(image.data);
  fs.writeFileSync(file, PNG.sync.write(image));
}

// How many pixels differ, and where the first one is.
function compare(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return { differing: -1, first: `size ${actual.width}x${actual.height} != ${expected.width}x${expected.height}` };
  }
  let differing = 0;
  let first = null;
  for (let at = 0; at < expected.data.length; at += 4) {
    const same = actual.data[at] === expected.data[at] && actual.data[at + 1] === expected.data[at + 1] &&
      actual.data[at + 2] === expected.data[at + 2];
    if (same) continue;
    differing += 1;
    if (first === null) {
      const pixel = at / 4;
      first = `(${pixel % expected.width}, ${Math.floor(pixel / expected.width)})`;
    }
  }
  return { differing, first };
}

// Runs the native program headless on `script` (text) in a temporary
// folder; returns the folder and the run's result.
function runNative(script, extraArgs = []) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zepra-native-"));
  fs.writeFileSync(path.join(folder, "script.txt"), script);
  const result = spawnSync(binary, ["--headless", "script.txt", ...extraArgs], { cwd: folder, encoding: "utf8" });
  return { folder, status: result.status, stderr: result.stderr };
}

module.exports = { serve, launch, launchPhone, openPage, profileOf, chromiumVersion, canvasPixels, readPng, writePng, compare, runNative, root, site, binary, execFileSync };
