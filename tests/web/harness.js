// Shared by the browser tests: serves the web build on 127.0.0.1, starts headless
// Chromium with a private profile, opens the page with its clock fixed to a chosen moment
// and its time zone chosen, and reads the canvas. Also the native snapshot tool's picture
// of the same run, as the page would show it.
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const SKIP = 77; // ctest's SKIP_RETURN_CODE
const CHROMIUM = '/usr/bin/chromium';
const WIDTH = 640, HEIGHT = 480;
// The cheque area the pattern is drawn in; everything outside it is there before the
// pattern's first pass.
const CHEQUE_AREA = { left: 28, top: 186, right: 611, bottom: 398 };

// On CI a missing tool is a broken set-up, not a reason to skip.
function skip(why) {
  if (process.env.CI) {
    console.log('FAIL: ' + why);
    process.exit(1);
  }
  console.log('SKIP: ' + why);
  process.exit(SKIP);
}

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  skip('puppeteer-core is not installed (npm ci in tests/web)');
}
if (!fs.existsSync(CHROMIUM)) skip(CHROMIUM + ' is missing (Debian package chromium)');

// The site in `dir`, on a free port; none of it while `offline` is set on the server.
function serve(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                  '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
  const server = http.createServer((request, response) => {
    if (server.offline) { // as if the network were down
      request.socket.destroy();
      return;
    }
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                              'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Headless Chromium with an empty profile and home of its own, which it leaves behind.
async function startBrowser() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'cheque12-web.'));
  // A real window's size, as the viewport's: headless Chromium's output is otherwise
  // 780 x 580, and its compositor skips drawing what falls outside it.
  const args = ['--window-size=1400,1000', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=' + path.join(home, 'profile')];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true, args, env: { ...process.env, HOME: home },
    defaultViewport: { width: 1400, height: 1000 },
  });
  return { browser, close: async () => { await browser.close(); fs.rmSync(home, { recursive: true, force: true }); } };
}

// Before the page's own script: a clock that always says `instant`, and a record of what
// the page does with sound and with the keys it is given.
function instrumentPage(instant) {
  const RealDate = Date;
  class FixedDate extends RealDate {
    constructor(...args) {
      if (args.length === 0) super(instant); else super(...args);
    }
    static now() { return instant; }
  }
  window.Date = FixedDate;

  const record = window.cheque12Record = { contexts: [], states: [], tones: [], keys: [] };
  const RealContext = window.AudioContext;
  window.AudioContext = class extends RealContext {
    constructor(...args) {
      super(...args);
      record.contexts.push(this);
      this.addEventListener('statechange', () => record.states.push(this.state));
    }
    createOscillator() {
      const oscillator = super.createOscillator();
      const start = oscillator.start.bind(oscillator);
      oscillator.start = (...args) => {
        record.tones.push({ hertz: oscillator.frequency.value, at: performance.now() / 1000, state: this.state });
        return start(...args);
      };
      return oscillator;
    }
  };
  // Looked at once the event is through, when the page has or has not prevented it.
  window.addEventListener('keydown', event => {
    setTimeout(() => record.keys.push({ key: event.key, prevented: event.defaultPrevented }), 0);
  });
}

// Opens the page with the clock at `instant` (milliseconds since 1970, UTC) as seen in
// time zone `zone`.
async function openPage(browser, url, instant, zone) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(String(error)));
  const session = await page.createCDPSession();
  await session.send('Emulation.setTimezoneOverride', { timezoneId: zone });
  await page.evaluateOnNewDocument(instrumentPage, instant);
  await page.goto(url, { waitUntil: 'load' });
  return { page, session, errors };
}

async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    // The page draws through an OffscreenCanvas, whose context it lends.
    const context = window.cheque12Page && cheque12Page.context;
    if (!context) return '';
    const data = context.getImageData(0, 0, 640, 480).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return base64 ? Buffer.from(base64, 'base64') : Buffer.alloc(WIDTH * HEIGHT * 4);
}

// A PNG file's pixels as RGBA: palette images of 1 to 8 bits (the snapshot tool's) and
// 8-bit RGB or RGBA ones (Chromium's screenshots). { width, height, rgba }.
function decodePng(file) {
  const bytes = Buffer.isBuffer(file) ? file : fs.readFileSync(file);
  assert.equal(bytes.toString('latin1', 1, 4), 'PNG', 'a PNG file');
  let header = null, palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] };
    else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const { width, height, depth, colour } = header;
  const channels = { 0: 1, 2: 3, 3: 1, 6: 4 }[colour];
  assert.ok(channels && (colour === 3 || depth === 8), `PNG colour type ${colour}, depth ${depth}`);
  const stride = Math.ceil(width * channels * depth / 8), step = Math.max(1, channels * depth / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= step ? rows[y * stride + i - step] : 0, up = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= step ? rows[(y - 1) * stride + i - step] : 0;
      const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
      const predictor = [0, left, up, (left + up) >> 1, pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft][filter];
      rows[y * stride + i] = (line[i] + predictor) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const o = 4 * (y * width + x);
      if (colour === 3) {
        const bit = x * depth, index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        palette.copy(rgba, o, 3 * index, 3 * index + 3);
        rgba[o + 3] = 255;
      } else {
        for (let c = 0; c < 4; ++c) rgba[o + c] = c < channels ? rows[y * stride + x * channels + c] : 255;
      }
    }
  }
  return { width, height, rgba };
}

// The native snapshot tool's picture for these options, as RGBA, from its PNG file: the
// colours the desktop's files and windows have.
function nativePicture(snapshotTool, options) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cheque12-native.'));
  const file = path.join(dir, 'screen.png');
  childProcess.execFileSync(snapshotTool, [...options, file]);
  const picture = decodePng(file);
  fs.rmSync(dir, { recursive: true, force: true });
  assert.deepEqual([picture.width, picture.height], [WIDTH, HEIGHT]);
  return picture.rgba;
}

// Pixels that differ, counted, with the first one's place; `where(x, y)` picks which count.
function differences(actual, expected, where = () => true) {
  let count = 0, first = null;
  for (let y = 0; y < HEIGHT; ++y) {
    for (let x = 0; x < WIDTH; ++x) {
      if (!where(x, y)) continue;
      const i = 4 * (y * WIDTH + x);
      if (actual.readUInt32BE(i) !== expected.readUInt32BE(i)) {
        if (!first) first = { x, y };
        ++count;
      }
    }
  }
  return { count, first };
}

function outsideChequeArea(x, y) {
  const a = CHEQUE_AREA;
  return x < a.left || x > a.right || y < a.top || y > a.bottom;
}

// Where the picture is and how large, against the room it has (the stage), in CSS and
// device pixels; and whether the layout keeps the rule: the whole picture inside the
// viewport and the room, at the largest whole number of device pixels per picture pixel
// where that fills three quarters of the room's width or height, else filling the room.
async function checkLayout(page) {
  const l = await page.evaluate(() => {
    const c = document.getElementById('screen'), box = c.getBoundingClientRect().toJSON();
    const room = document.getElementById('stage').getBoundingClientRect().toJSON();
    return { box, room, ratio: devicePixelRatio, viewport: { width: innerWidth, height: innerHeight },
             rendering: getComputedStyle(c).imageRendering, width: c.width, height: c.height };
  });
  const what = JSON.stringify(l);
  const near = (a, b, slack = 0.05) => Math.abs(a - b) <= slack;
  assert.deepEqual([l.width, l.height], [WIDTH, HEIGHT], 'the canvas holds the picture');
  assert.equal(l.rendering, 'pixelated');
  const slack = 1 / 64; // Blink lays out in 1/64 pixels
  assert.ok(l.box.left >= -slack && l.box.top >= -slack && l.box.right <= l.viewport.width + slack &&
            l.box.bottom <= l.viewport.height + slack, 'inside the viewport: ' + what);
  assert.ok(l.box.left >= l.room.left - slack && l.box.right <= l.room.right + slack &&
            l.box.top >= l.room.top - slack && l.box.bottom <= l.room.bottom + slack, 'inside its room: ' + what);
  const roomWidth = l.room.width * l.ratio, roomHeight = l.room.height * l.ratio;
  const whole = Math.floor(Math.min(roomWidth / WIDTH, roomHeight / HEIGHT));
  const even = whole >= 1 && (whole * WIDTH >= 0.75 * roomWidth || whole * HEIGHT >= 0.75 * roomHeight);
  const shown = { width: l.box.width * l.ratio, height: l.box.height * l.ratio }; // device pixels
  if (even) {
    assert.ok(near(shown.width, whole * WIDTH, 0.1) && near(shown.height, whole * HEIGHT, 0.1),
              `${whole} device pixels per picture pixel: ${what}`);
    assert.ok(near(l.box.left * l.ratio, Math.round(l.box.left * l.ratio), 0.1) &&
              near(l.box.top * l.ratio, Math.round(l.box.top * l.ratio), 0.1), 'on whole device pixels: ' + what);
  } else {
    assert.ok(near(l.box.width, l.room.width, 1) || near(l.box.height, l.room.height, 1), 'fills its room: ' + what);
    assert.ok(near(l.box.width * HEIGHT, l.box.height * WIDTH, WIDTH / 64), 'keeps its shape: ' + what);
  }
  return { ...l, whole, even };
}

const sleep = milliseconds => new Promise(resolve => setTimeout(resolve, milliseconds));

// Waits until `test()` is true; false after `seconds`.
async function waitFor(test, seconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    if (await test()) return true;
    if (Date.now() > deadline) return false;
    await sleep(100);
  }
}

// Waits until the canvas shows `expected` exactly, and fails with how far it is if it
// does not within `seconds`.
async function expectCanvas(page, expected, what, seconds = 60) {
  let last = null;
  const same = await waitFor(async () => {
    last = differences(await canvasPixels(page), expected);
    return last.count === 0;
  }, seconds);
  assert.ok(same, `${what}: ${last.count} pixels differ from the native picture, the first at ` +
                  `(${last.first && last.first.x}, ${last.first && last.first.y})`);
}

// The number of tones the page has started.
const tones = page => page.evaluate(() => window.cheque12Record.tones.length);

// Runs the named cases in order, each an async function; a failure is reported and the
// rest still run where they can. Ends the process with the result.
async function runCases(cases, context) {
  let failed = 0;
  for (const [name, run] of cases) {
    try {
      await run(context);
      console.log('ok: ' + name);
    } catch (error) {
      ++failed;
      console.log('FAIL: ' + name + '\n    ' + String(error && error.stack || error).replace(/\n/g, '\n    '));
    }
  }
  return failed;
}

// The site in a web build: the folder that is served.
const siteOf = webDir => path.join(path.resolve(webDir), 'site');

// The common frame of a test: server, browser and the arguments WEB_DIR SNAPSHOT_TOOL.
// `body` gets them and returns the number of failed cases.
async function main(body) {
  const [webDir, snapshotTool] = process.argv.slice(2);
  if (!webDir || !snapshotTool) {
    console.error('usage: node TEST.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(siteOf(webDir), 'index.html'))) skip(siteOf(webDir) + '/index.html is not built');
  const server = await serve(siteOf(webDir));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const { browser, close } = await startBrowser();
  let failed = 1;
  try {
    failed = await body({ browser, url, snapshotTool });
  } finally {
    await close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

module.exports = {
  WIDTH, HEIGHT, CHEQUE_AREA, skip, siteOf, serve, startBrowser, canvasPixels, decodePng, nativePicture, differences, outsideChequeArea,
  checkLayout, instrumentPage, openPage, expectCanvas, waitFor, sleep, tones, runCases, main,
};
