// The web page in a second browser: Debian's Firefox ESR, headless, driven
// over WebDriver BiDi by puppeteer-core (installed from the npm registry by
// the test's setup, with its lock file; it downloads no browser). The same
// checks as web_test.py's in Chromium: tapsim's screens, a save kept over a
// reload, the faults reported, one tab owning the disk.
//
//   node firefox_test.mjs NODE_DIR WEB_DIR FAULTS_DIR TAPSIM GOLDEN_DIR CASE
//
// CASE screens | save | faults | tabs. Exits 77 (skipped) when Firefox or
// puppeteer-core is not there.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';

const SKIP = 77;
const NOW = '2025-06-01 12:00';
const W = 720, H = 576;
const [nodeDir, webDir, faultsDir, tapsimExe, goldenDir, testCase] = process.argv.slice(2);
const firefox = ['/usr/bin/firefox-esr', '/usr/bin/firefox'].find((f) => fs.existsSync(f));
if (!firefox) {
  console.log('SKIP: no Firefox here (Debian: firefox-esr)');
  process.exit(SKIP);
}
let puppeteer;
try {
  puppeteer = createRequire(path.join(nodeDir, 'package.json'))('puppeteer-core');
} catch (e) {
  console.log(`SKIP: puppeteer-core is not installed in ${nodeDir}: ${e.message.split('\n')[0]}`);
  process.exit(SKIP);
}

class Failure extends Error {}

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm'};
function serve(root) {
  const srv = http.createServer((req, res) => {
    const file = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
    res.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => srv.listen(0, '127.0.0.1', () => resolve(srv)));
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'firefox-test-'));
function tapsim(name, args) {
  const disk = path.join(tmp, name + '-disk'), png = path.join(tmp, name + '.png');
  execFileSync(tapsimExe, ['--disk', disk, '--now', NOW, '--png', png, ...args], {stdio: 'pipe'});
  return {png, disk};
}
function pngRgb(file) {
  const raw = execFileSync('convert', [file, '-alpha', 'off', '-depth', '8', 'rgb:-'], {maxBuffer: 1 << 24});
  if (raw.length !== W * H * 3) throw new Failure(`${file}: not a ${W} x ${H} picture`);
  return raw;
}

const url = (base, q = {}) => base + '/index.html?' +
  new URLSearchParams({now: NOW.replace(' ', 'T'), ...q}).toString();

async function openPage(page, address) {
  await page.goto(address);
  const r = await page.evaluate(() => new Promise((resolve) => {
    const wait = () => (window.chronavel ? chronavel.ready.then(() => resolve('ok')) : setTimeout(wait, 20));
    wait();
    setTimeout(() => resolve(document.getElementById('status').textContent), 20000);
  }));
  if (r !== 'ok') throw new Failure(`the page did not start: ${r}`);
}
const settle = (page) => page.evaluate(() => chronavel.settled());
async function keys(page, ...names) {
  for (const k of names) await page.keyboard.press(k);
  await settle(page);
}
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);
const pageFile = (page, name) => page.evaluate((n) => chronavel.readFile(chronavel.settings + '/' + n), name);

async function sameScreen(page, png, what) {
  // The page's own picture: where the worker draws on the canvas, the
  // page cannot read it.
  const got = Buffer.from(await page.evaluate(async () => {
    const px = (await chronavel.picture()).data;
    const rgb = new Array(720 * 576 * 3);
    for (let i = 0, j = 0; i < px.length; i += 4) {
      rgb[j++] = px[i];
      rgb[j++] = px[i + 1];
      rgb[j++] = px[i + 2];
    }
    return rgb;
  }));
  const want = pngRgb(png);
  if (!got.equals(want)) {
    let diff = 0;
    for (let i = 0; i < want.length; i += 3) if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) diff++;
    throw new Failure(`${what}: ${diff} pixels of the canvas differ from ${png}`);
  }
}

async function waitFor(page, fn, arg, what, ms = 15000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Failure(`${what}: timed out; the page says ${await status(page)}`);
}

async function restarted(page, action) {
  const before = await page.evaluate(() => chronavel.state.starts || 0);
  await action();
  await waitFor(page, (b) => (chronavel.state.starts || 0) > b, before, 'the new start');
  await settle(page);
}

const CASES = {
  async screens(browser, base) {
    const page = await browser.newPage();
    await openPage(page, url(base));
    await sameScreen(page, path.join(goldenDir, 'menu.png'), 'start');
    await keys(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight');
    await sameScreen(page, tapsim('edit', ['--keys', 'Down Down Down Right']).png, 'Down Down Down Right');
    await keys(page, 'l');
    await sameScreen(page, path.join(goldenDir, 'reloaded.png'), 'Recall');
    await keys(page, 'r');
    await sameScreen(page, path.join(goldenDir, 'save-question.png'), 'Record');
    await openPage(page, url(base, {language: 2}));
    await sameScreen(page, path.join(goldenDir, 'menu-de.png'), 'German');
  },

  async save(browser, base) {
    const page = await browser.newPage();
    await openPage(page, url(base));
    await keys(page, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight', 'r', 'Enter');
    const {disk} = tapsim('save', ['--keys', 'Down Down Down Right Record Ok']);
    const saved = fs.readFileSync(path.join(disk, 'ProgramFiles/Settings/DST.ini'), 'latin1');
    if ((await pageFile(page, 'DST.ini')) !== saved) throw new Failure("the page's disk does not hold tapsim's save");
    if ((await status(page)) !== 'ended') throw new Failure(`after the save the page says ${await status(page)}`);
    await openPage(page, url(base));
    if ((await pageFile(page, 'DST.ini')) !== saved) throw new Failure('a reload of the page lost the save');
    await sameScreen(page, tapsim('saved', ['--disk-from', disk]).png, 'the menu after the reload');
  },

  async faults(browser, base) {
    const page = await browser.newPage();
    await openPage(page, url(base, {timeout: 1500}));
    for (const [key, remote, what, line] of [
      ['Enter', 'Ok', 'a write through a null pointer', 'null write'],
      ['F1', 'Red', 'ran longer than 1500 ms', 'endless loop'],
      ['F2', 'Green', 'divide by zero', 'divide by zero'],
      ['F4', 'Blue', 'a write past a buffer on the stack', 'stack overrun'],
    ]) {
      await page.keyboard.press(key);
      const text = await waitFor(page, () => {
        const f = document.getElementById('fault');
        return !f.hidden && f.textContent.includes('F5 starts') && f.textContent;
      }, null, remote);
      for (const w of [what, `, key ${remote}`, 'in TAP_EventHandler', `faults: ${line}`]) {
        if (!text.toLowerCase().includes(w.toLowerCase())) throw new Failure(`${remote}: the report lacks ${JSON.stringify(w)}:\n${text}`);
      }
      await restarted(page, () => page.keyboard.press('F5'));
      if ((await status(page)) !== 'running') throw new Failure(`${remote}: F5 did not start anew`);
    }
  },

  async tabs(browser, base) {
    const a = await browser.newPage();
    await openPage(a, url(base));
    const b = await browser.newPage();
    await b.goto(url(base));
    await waitFor(b, () => document.getElementById('status').textContent === 'in another tab', null,
      'the second tab');
    await keys(a, 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight', 'r', 'Enter');
    const saved = await pageFile(a, 'DST.ini');
    await b.evaluate(() => [...document.querySelectorAll('#notice button')].find((x) => x.textContent === 'take it over').click());
    await waitFor(b, () => chronavel.state.ready, null, 'the take-over');
    if ((await pageFile(b, 'DST.ini')) !== saved) throw new Failure("the tab that took over lacks the first one's save");
    await waitFor(a, () => document.getElementById('status').textContent === 'in another tab', null,
      'the first tab giving up the disk');
  },
};

const served = await serve(path.resolve(testCase === 'faults' ? faultsDir : webDir));
const base = `http://127.0.0.1:${served.address().port}`;
let browser;
try {
  browser = await puppeteer.launch({product: 'firefox', browser: 'firefox', protocol: 'webDriverBiDi',
    executablePath: firefox, headless: true, userDataDir: path.join(tmp, 'profile')});
} catch (e) {
  console.log(`SKIP: Firefox does not start here: ${e.message.split('\n')[0]}`);
  process.exit(SKIP);
}
let code = 0;
try {
  await CASES[testCase](browser, base);
  console.log(`firefox ${testCase}: passed`);
} catch (e) {
  console.log(`FAIL: ${e instanceof Failure ? e.message : e.stack}`);
  code = 1;
} finally {
  await browser.close().catch(() => {});
  served.close();
  fs.rmSync(tmp, {recursive: true, force: true});
}
process.exit(code);
