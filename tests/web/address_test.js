// The page's address names the cheque on the screen: after each pattern it becomes
// #DATE TIME/PLACE, without a reload, and "Copy link" hands it on; opening such an
// address draws that cheque first, the same pixels as the native snapshot of the same
// reference, whatever the page's own clock says; a reference that cannot be drawn is
// said on the page, which then runs as if there were none.
// A screenshot of the picture on the page verifies with the native tool.
//   node address_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const INSTANT = Date.UTC(2026, 11, 24, 17, 34, 56, 780); // 12:34:56.78 in New York
const NATIVE = ['--date', '2026-12-24', '--time', '12:34:56.78'];
const ELSEWHEN = Date.UTC(2031, 5, 1, 3, 4, 5, 60); // the clock of a page opened later

h.main(async ({ browser, url, snapshotTool }) => {
  const native = options => h.nativePicture(snapshotTool, options);
  const waitPhase = async (page, want) =>
    assert.ok(await h.waitFor(() => page.evaluate(phase => cheque12Page.phase === phase, want), 60), `never '${want}'`);
  const hash = page => page.evaluate(() => location.hash);

  return h.runCases([
    ['after each pattern the address names its cheque, without a reload; Copy link hands it on', async () => {
      const { page, errors } = await h.openPage(browser, url, INSTANT, 'America/New_York');
      await page.evaluate(() => {
        window.notReloaded = true;
        window.shared = [];
        navigator.share = data => { window.shared.push(data.url); return Promise.resolve(); };
      });
      assert.equal(await page.$eval('#share', b => b.disabled), true, 'nothing to hand on before a pattern');
      await waitPhase(page, 'waiting');
      assert.equal(await hash(page), '#2026-12-24T12:34:56.78/1');
      await page.keyboard.press('Enter');
      await waitPhase(page, 'drawing');
      assert.equal(await hash(page), '#2026-12-24T12:34:56.78/1', 'named once the pattern is finished');
      await waitPhase(page, 'waiting');
      assert.equal(await hash(page), '#2026-12-24T12:34:56.78/2');
      assert.equal(await page.evaluate(() => window.notReloaded), true, 'no reload');
      await page.click('#share');
      assert.deepEqual(await page.evaluate(() => window.shared), [url + '#2026-12-24T12:34:56.78/2']);
      assert.deepEqual(errors, []);
      await page.close();
    }],
    ['an address that names a cheque draws that cheque first, as the native tool draws it', async () => {
      for (const place of [1, 3]) {
        const { page, errors } = await h.openPage(browser, `${url}#2026-12-24T12:34:56.78/${place}`, ELSEWHEN, 'Asia/Tokyo');
        await waitPhase(page, 'waiting');
        await h.expectCanvas(page, native(['--ref', `2026-12-24T12:34:56.78/${place}`]), `cheque ${place}`, 10);
        assert.equal(await hash(page), `#2026-12-24T12:34:56.78/${place}`);
        // The run goes on from there.
        await page.keyboard.press('Enter');
        await waitPhase(page, 'drawing');
        await waitPhase(page, 'waiting');
        await h.expectCanvas(page, native(['--ref', `2026-12-24T12:34:56.78/${place + 1}`]), `cheque ${place + 1}`, 10);
        assert.equal(await hash(page), `#2026-12-24T12:34:56.78/${place + 1}`);
        assert.deepEqual(errors, []);
        await page.close();
      }
    }],
    ['a screenshot of the page\'s picture verifies as genuine against its reference, and as altered against another', async () => {
      const reference = '2026-12-24T12:34:56.78/3';
      const { page, errors } = await h.openPage(browser, `${url}#${reference}`, ELSEWHEN, 'Asia/Tokyo');
      await waitPhase(page, 'waiting');
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cheque12-shot.'));
      const shot = path.join(dir, 'page.png');
      await (await page.$('#screen')).screenshot({ path: shot }); // at the page's whole scale
      const verify = ref => childProcess.spawnSync(snapshotTool, ['--verify', shot, '--ref', ref], { encoding: 'utf8' });
      const genuine = verify(reference);
      assert.equal(genuine.status, 0, genuine.stdout + genuine.stderr);
      assert.equal(genuine.stdout, `${shot}: genuine: cheque 3 of the run seeded at 12:34:56.78 on 24-12-2026\n`);
      const other = verify('2026-12-24T12:34:56.78/2');
      assert.equal(other.status, 1, other.stdout + other.stderr);
      assert.match(other.stdout, /: altered: \d+ pixels differ, within \(\d+,\d+\)-\(\d+,\d+\)/);
      fs.rmSync(dir, { recursive: true, force: true });
      assert.deepEqual(errors, []);
      await page.close();
    }],
    ['a reference that cannot be drawn is said with its reason, and the page runs as if there were none', async () => {
      const BAD = [['2026-13-24T12:34:56.78/3', /month/i], ['2026-12-24T12:34:56.78/0', /place|1/i],
                   ['2026-12-24T25:00:00.00/1', /hour|time/i], ['yesterday', /./]];
      for (const [reference, reason] of BAD) {
        const { page, errors } = await h.openPage(browser, `${url}#${reference}`, INSTANT, 'America/New_York');
        const note = () => page.$eval('#reference-note', e => (e.hidden ? null : e.textContent));
        assert.ok(await h.waitFor(async () => (await note()) !== null, 30), `${reference}: nothing said`);
        const text = await note();
        assert.ok(text.includes(`“${reference}”`), text);
        assert.match(text.slice(text.indexOf('”')), reason);
        assert.match(text, /Here are new cheques instead\./);
        await waitPhase(page, 'waiting');
        await h.expectCanvas(page, native(NATIVE), `${reference}: the page's own first cheque`, 10);
        assert.equal(await hash(page), '#2026-12-24T12:34:56.78/1');
        assert.deepEqual(errors, []);
        await page.close();
      }
    }],
  ]);
});
