// The browser version's main paths, in headless Chromium with the clock fixed at 12:34:56.78
// on 24 December 2026 in New York: the start-up frame and texts, the first pattern drawn
// as the native program draws it, Return, the contact screen, and Esc.
//   node page_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const h = require('./harness');

const INSTANT = Date.UTC(2026, 11, 24, 17, 34, 56, 780); // 12:34:56.78 in New York
const NATIVE = ['--date', '2026-12-24', '--time', '12:34:56.78'];

h.main(async ({ browser, url, snapshotTool }) => {
  const native = options => h.nativePicture(snapshotTool, [...NATIVE, ...options]);
  const { page, errors } = await h.openPage(browser, url, INSTANT, 'America/New_York');
  const text = selector => page.$eval(selector, e => (e.hidden ? null : e.textContent.trim()));

  const failed = await h.runCases([
    ['one 640 x 480 canvas, as large as it fits by the scale rule, centred, pixelated', async () => {
      assert.equal(await page.evaluate(() => document.querySelectorAll('canvas').length), 1);
      const l = await h.checkLayout(page);
      assert.ok(l.even, 'a 1400 x 1000 window has room for a whole scale');
      assert.ok(Math.abs((l.box.left - l.room.left) - (l.room.right - l.box.right)) <= 1, 'centred across');
      assert.ok(Math.abs((l.box.top - l.room.top) - (l.room.bottom - l.box.bottom)) <= 1, 'centred down');
    }],
    ['the page says sound waits for a key or click, and what the keys do', async () => {
      assert.match(await text('#sound-note'), /first key press, click or tap/);
      const buttons = await page.$$eval('#keys button', list => list.map(b => b.textContent.replace(/\s+/g, ' ').trim()));
      assert.deepEqual(buttons, ['Another cheque Return', 'Contact details Space', 'Exit Esc']);
      assert.equal(await page.title(), 'cheque12');
    }],
    ['the first frame has the start-up frame, texts and cheque face as drawn natively', async () => {
      assert.ok(await h.waitFor(() => page.evaluate(() => cheque12Page.firstFrameAt !== null), 30),
                'no frame shown');
      const first = await h.canvasPixels(page);
      const outside = h.differences(first, native([]), h.outsideChequeArea);
      assert.equal(outside.count, 0, `outside the cheque area, first at ${JSON.stringify(outside.first)}`);
      assert.equal(await text('#status'), null, 'the loading note is gone');
    }],
    ['the first pattern equals the native snapshot pixel for pixel', async () => {
      await h.expectCanvas(page, native([]), 'first pattern');
      if (process.env.CHEQUE12_WEB_SCREENSHOT) await page.screenshot({ path: process.env.CHEQUE12_WEB_SCREENSHOT });
    }],
    ['Alt+Enter and the button switch to full screen, Alt+Enter back; the picture keeps its scale rule', async () => {
      const state = () => page.evaluate(() => ({
        full: document.fullscreenElement ? document.fullscreenElement.id : null,
        width: document.querySelector('canvas').getBoundingClientRect().width,
        stage: document.getElementById('stage').getBoundingClientRect().toJSON(),
      }));
      const scaleFits = async () => { try { await h.checkLayout(page); return true; } catch (e) { return false; } };
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      assert.ok(await h.waitFor(async () => (await state()).full === 'stage', 5), 'Alt+Enter: no full screen');
      assert.ok(await h.waitFor(scaleFits, 5), JSON.stringify(await state()));
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      assert.ok(await h.waitFor(async () => (await state()).full === null, 5), 'Alt+Enter: still full screen');
      await page.click('#fullscreen');
      assert.ok(await h.waitFor(async () => (await state()).full === 'stage', 5), 'button: no full screen');
      await page.keyboard.down('Alt'); // the button is off screen now, outside the stage
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      assert.ok(await h.waitFor(async () => (await state()).full === null, 5), 'still full screen');
      assert.ok(await h.waitFor(scaleFits, 5), JSON.stringify(await state()));
      await h.expectCanvas(page, native([]), 'Alt+Enter is no key for the program: still the first pattern', 1);
    }],
    ['Return draws the next cheque and its pattern', async () => {
      await page.keyboard.press('Enter');
      await h.expectCanvas(page, native(['--pattern', '2']), 'second pattern');
    }],
    ['Space shows the contact screen; another key brings a new cheque', async () => {
      await page.keyboard.press('Space');
      await h.expectCanvas(page, native(['--pattern', '2', '--contact']), 'contact screen', 20);
      await page.keyboard.press('x');
      await h.expectCanvas(page, native(['--pattern', '3', '--keys', 'Return,Space,x']), 'third pattern');
    }],
    ['Esc ends: the page says so, offers a new start and leaves the keys to the browser', async () => {
      assert.equal(await text('#ended'), null, 'not ended before Esc');
      await page.keyboard.press('Escape');
      assert.ok(await h.waitFor(async () => (await text('#ended')) !== null, 10), 'no end shown');
      assert.match(await text('#ended-text'), /The program has ended\./);
      assert.equal(await text('#restart'), 'Start again');
      await page.keyboard.press('ArrowDown');
      await h.sleep(200);
      const keys = await page.evaluate(() => window.cheque12Record.keys);
      assert.deepEqual(keys.at(-1), { key: 'ArrowDown', prevented: false });
    }],
    ['Start again reloads the page and the program starts over', async () => {
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#restart')]);
      await h.expectCanvas(page, native([]), 'first pattern after the new start');
    }],
    ['no script errors on the page', async () => {
      assert.deepEqual(errors, []);
    }],
    ['a failure is reported on the page, waits for a key and ends the program', async () => {
      const failing = await browser.newPage();
      await failing.evaluateOnNewDocument(() => {
        HTMLCanvasElement.prototype.getContext = () => null;
        if (window.OffscreenCanvas) OffscreenCanvas.prototype.getContext = () => null;
      });
      await failing.goto(url, { waitUntil: 'load' });
      const shown = selector => failing.$eval(selector, e => (e.hidden ? null : e.textContent.trim()));
      assert.ok(await h.waitFor(async () => (await shown('#failure')) !== null, 30), 'no failure shown');
      assert.equal(await shown('#failure'), 'Illegal function call\nHit any key to return to system');
      await h.sleep(300);
      assert.equal(await shown('#ended'), null, 'it waits for the key');
      await failing.keyboard.press('q');
      assert.ok(await h.waitFor(async () => (await shown('#ended')) !== null, 10), 'no end after the key');
      assert.match(await shown('#ended-text'), /ended after a failure \(exit status 1\)/);
      await failing.close();
    }],
  ]);
  return failed;
});
