// The browser version's cost: waiting for a key, after a pattern and on the contact
// screen, takes under 1% of a core (Chromium's own count of the page's task time). Also
// prints the time to the first frame and the cost while drawing, which it does not judge.
//   node idle_cost_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const INSTANT = Date.UTC(2026, 11, 24, 12, 34, 56, 780);

h.main(async ({ browser, url, snapshotTool }) => {
  const { page, session } = await h.openPage(browser, url, INSTANT, 'UTC');
  await session.send('Performance.enable');
  const taskSeconds = async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find(m => m.name === 'TaskDuration').value;
  };
  // The share of one core the page's tasks took over `seconds`, in per cent.
  const share = async seconds => {
    const before = await taskSeconds(), start = Date.now();
    await h.sleep(seconds * 1000);
    return (await taskSeconds() - before) * 100 / ((Date.now() - start) / 1000);
  };
  const native = options => h.nativePicture(snapshotTool, ['--date', '2026-12-24', '--time', '12:34:56.78', ...options]);

  return h.runCases([
    ['waiting for a key costs under 1% of a core', async () => {
      await h.expectCanvas(page, native([]), 'first pattern');
      const firstFrame = await page.evaluate(() => cheque12Page.firstFrameAt);
      await h.sleep(500); // the last frame settles
      const waiting = await share(5);
      await page.keyboard.press('Enter');
      await h.sleep(300);
      const drawing = await share(2);
      await h.expectCanvas(page, native(['--pattern', '2']), 'second pattern');
      await page.keyboard.press('Space');
      await h.sleep(500);
      const contact = await share(5);
      const size = name => fs.statSync(path.join(process.argv[2], name)).size;
      console.log(`first frame ${firstFrame.toFixed(0)} ms after navigation; ` +
                  `drawing ${drawing.toFixed(1)}%, waiting ${waiting.toFixed(2)}%, ` +
                  `contact screen ${contact.toFixed(2)}% of a core; ` +
                  `index.wasm ${size('index.wasm')} bytes, index.js ${size('index.js')} bytes`);
      assert.ok(waiting < 1, `waiting after a pattern: ${waiting.toFixed(2)}% of a core`);
      assert.ok(contact < 1, `waiting on the contact screen: ${contact.toFixed(2)}% of a core`);
    }],
  ]);
});
