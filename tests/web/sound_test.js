// The browser version's beep: silent, and said to be, until the first user gesture; from
// the first key on an 800 Hz tone at the end of every pattern.
//   node sound_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');

const INSTANT = Date.UTC(1999, 11, 31, 23, 59, 59, 990); // 23:59:59.99 in UTC

h.main(async ({ browser, url, snapshotTool }) => {
  const native = options => h.nativePicture(snapshotTool, ['--date', '1999-12-31', '--time', '23:59:59.99', ...options]);
  const { page, errors } = await h.openPage(browser, url, INSTANT, 'UTC');
  const sound = () => page.evaluate(() => ({
    states: window.cheque12Record.contexts.map(c => c.state),
    history: window.cheque12Record.states,
    tones: window.cheque12Record.tones,
    noteShown: !document.getElementById('sound-note').hidden,
  }));

  return h.runCases([
    ['before any key or click: no sound, and the page says why', async () => {
      await h.expectCanvas(page, native([]), 'first pattern');
      await h.sleep(500);
      const now = await sound();
      assert.deepEqual(now.tones, [], 'no tone before a gesture');
      assert.ok(!now.states.includes('running'), 'no sound running');
      assert.ok(now.noteShown);
    }],
    ['the first key starts the sound and the note goes', async () => {
      await page.keyboard.press('Enter');
      assert.ok(await h.waitFor(async () => (await sound()).history.includes('running'), 10), 'sound never started');
      assert.ok(await h.waitFor(async () => !(await sound()).noteShown, 5), 'the note stayed');
    }],
    ['each later pattern ends with one 800 Hz tone', async () => {
      await h.expectCanvas(page, native(['--pattern', '2']), 'second pattern');
      assert.ok(await h.waitFor(async () => (await sound()).tones.length === 1, 10), 'no tone after the second pattern');
      await page.keyboard.press('a');
      await h.expectCanvas(page, native(['--pattern', '3']), 'third pattern');
      assert.ok(await h.waitFor(async () => (await sound()).tones.length === 2, 10), 'no tone after the third pattern');
      const { tones } = await sound();
      assert.ok(tones.every(t => t.hertz === 800), JSON.stringify(tones));
      assert.ok(tones[1].at - tones[0].at > 1, 'one tone for each pattern, not two at once');
    }],
    ['between beeps the sound output is given back, and each beep takes it again', async () => {
      // A running output keeps threads busy for as long as the program waits.
      assert.ok(await h.waitFor(async () => (await sound()).states.every(state => state === 'suspended'), 10),
                JSON.stringify(await sound()));
      const { tones, history } = await sound();
      assert.ok(tones.every(tone => tone.state === 'running'), 'each tone played on a running output: ' + JSON.stringify(tones));
      assert.ok(history.filter(state => state === 'suspended').length >= 2, 'given back after each: ' + history);
    }],
    ['no script errors on the page', async () => {
      assert.deepEqual(errors, []);
    }],
  ]);
});
