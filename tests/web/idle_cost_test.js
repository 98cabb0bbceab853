// The browser version's cost: waiting for a key, after a pattern and on the contact
// screen, takes under 1% of a core (Chromium's own count of the page's task time); a
// hidden page draws nothing and, shown again, goes on at its pace without a burst. Also
// prints the time to the first frame and the cost while drawing, which it does not judge
// (scripts/bench-web measures that).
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
      const size = name => fs.statSync(path.join(process.argv[2], 'page-parts', name)).size;
      console.log(`first frame ${firstFrame.toFixed(0)} ms after navigation; ` +
                  `drawing ${drawing.toFixed(1)}%, waiting ${waiting.toFixed(2)}%, ` +
                  `contact screen ${contact.toFixed(2)}% of a core; ` +
                  `index.wasm ${size('index.wasm')} bytes, index.js ${size('index.js')} bytes`);
      assert.ok(waiting < 1, `waiting after a pattern: ${waiting.toFixed(2)}% of a core`);
      assert.ok(contact < 1, `waiting on the contact screen: ${contact.toFixed(2)}% of a core`);
    }],
    ['a hidden page does no drawing work, and goes on at its pace when shown again', async () => {
      await page.keyboard.press('Enter'); // from the contact screen to a new cheque
      const counts = () => page.evaluate(() => ({ ...cheque12Page.counts, phase: cheque12Page.phase }));
      assert.ok(await h.waitFor(async () => (await counts()).passes > 50, 30), 'the pattern is being drawn');
      const other = await browser.newPage();
      await other.bringToFront();
      assert.ok(await h.waitFor(() => page.evaluate(() => document.hidden), 10), 'the page is hidden');
      const hidden = await counts();
      assert.equal(hidden.phase, 'drawing', 'hidden while drawing');
      await h.sleep(2000); // time a pattern would have gone on in
      const later = await counts();
      assert.deepEqual([later.passes, later.wakeUps, later.frames], [hidden.passes, hidden.wakeUps, hidden.frames],
                       'no pass, wake-up or frame while hidden');
      await page.bringToFront();
      await other.close();
      const shownAt = Date.now();
      assert.ok(await h.waitFor(async () => (await counts()).passes > later.passes, 10), 'drawing again');
      await h.sleep(500);
      const after = await counts(), seconds = (Date.now() - shownAt) / 1000;
      // 300 passes a second at most, with a few made up for: 600 would be the burst of
      // two hidden seconds.
      assert.ok(after.passes - later.passes <= 300 * seconds + 20,
                `${after.passes - later.passes} passes in ${seconds.toFixed(2)} s after the page came back`);
    }],
  ]);
});
