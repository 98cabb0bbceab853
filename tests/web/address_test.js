// The page's address names the cheque on the screen: after each pattern it becomes
// #DATE TIME/PLACE, without a reload, and "Copy link" hands it on, saying so in a note
// over the picture that fades and never moves the picture; opening such an address, or
// going to it in the open tab, draws that cheque, the same pixels as the native
// snapshot of the same reference, whatever the page's own clock says; a reference that
// cannot be drawn (a broken % escape too) is said over the picture for a few seconds,
// and the page runs as if there were none.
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
  const notice = page => page.$eval('#notice', e => (e.hidden ? null : e.textContent));
  const pictureBox = page => page.$eval('#screen', e => e.getBoundingClientRect().toJSON());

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
      // As the address has it: a broken % escape is no reference, said as it stands.
      const BAD = [['2026-13-24T12:34:56.78/3', /month/i], ['2026-12-24T12:34:56.78/0', /place|1/i],
                   ['2026-12-24T25:00:00.00/1', /hour|time/i], ['yesterday', /./],
                   ['%', /./], ['%ZZ', /./], ['%E0%A4%A', /./], ['2026-12-24T12:34:56.78%2F1%', /./]];
      for (const [reference, reason] of BAD) {
        const { page, errors } = await h.openPage(browser, `${url}#${reference}`, INSTANT, 'America/New_York');
        assert.ok(await h.waitFor(async () => (await notice(page)) !== null, 30), `${reference}: nothing said`);
        const text = await notice(page);
        assert.ok(text.includes(`“${reference}”`), text);
        assert.match(text.slice(text.indexOf('”')), reason);
        assert.match(text, /Here are new cheques instead\./);
        await waitPhase(page, 'waiting');
        assert.equal(await page.title(), 'cheque12', `${reference}: the page started`);
        await h.expectCanvas(page, native(NATIVE), `${reference}: the page's own first cheque`, 10);
        assert.equal(await hash(page), '#2026-12-24T12:34:56.78/1');
        assert.deepEqual(errors, []);
        await page.close();
      }
    }],
    ['the note of a bad reference is over the picture, in the page\'s larger type, and fades after a few seconds', async () => {
      const { page, errors } = await h.openPage(browser, `${url}#yesterday`, INSTANT, 'America/New_York');
      assert.ok(await h.waitFor(async () => (await notice(page)) !== null, 30), 'nothing said');
      const saidAt = Date.now();
      const note = await page.$eval('#notice', e => ({ box: e.getBoundingClientRect().toJSON(),
                                                       size: parseFloat(getComputedStyle(e).fontSize) }));
      const picture = await pictureBox(page);
      assert.ok(note.box.left >= picture.left && note.box.right <= picture.right &&
                note.box.top >= picture.top && note.box.bottom <= picture.bottom,
                `over the picture: ${JSON.stringify({ note, picture })}`);
      assert.ok(note.size >= 16, `type of ${note.size} px`);
      assert.ok(await h.waitFor(async () => (await notice(page)) === null, 30), 'the note stays');
      assert.ok(Date.now() - saidAt >= 2000, `gone after ${Date.now() - saidAt} ms: too soon to read`);
      assert.deepEqual(errors, []);
      await page.close();
    }],
    ['going to an address in the open tab draws the cheque it names; one that cannot be drawn is said, and the page goes on', async () => {
      const OTHER = '2025-03-01T08:00:00.00/2';
      // address, the reference drawn then (null: the page's own first cheque, still on the
      // screen), what is said, whether the program has ended first (Esc).
      const CASES = [[OTHER, OTHER, null, false], ['2026-12-24T12:34:56.78/3', '2026-12-24T12:34:56.78/3', null, false],
                     [OTHER, OTHER, null, true],
                     ['yesterday', null, /“yesterday”: .*The page goes on as it was\./, false],
                     ['%E0%A4%A', null, /“%E0%A4%A”: .*The page goes on as it was\./, false]];
      for (const [address, drawn, says, ended] of CASES) {
        const { page, errors } = await h.openPage(browser, url, INSTANT, 'America/New_York');
        await waitPhase(page, 'waiting');
        const own = native(NATIVE);
        await h.expectCanvas(page, own, 'the page\'s own first cheque', 10);
        if (ended) {
          await page.keyboard.press('Escape');
          await waitPhase(page, 'ended');
        }
        await page.evaluate(() => { window.notReloaded = true; });
        await page.evaluate(to => { location.hash = to; }, '#' + address);
        if (drawn) {
          // The page may start over for it: looked at whenever it can be.
          const expected = native(['--ref', drawn]);
          const shows = async () => {
            try {
              return (await hash(page)) === '#' + drawn && (await page.evaluate(() => cheque12Page.phase)) === 'waiting' &&
                     h.differences(await h.canvasPixels(page), expected).count === 0;
            } catch (e) {
              return false; // between two documents
            }
          };
          assert.ok(await h.waitFor(shows, 30), `${address}: that cheque is not drawn`);
        } else {
          assert.ok(await h.waitFor(async () => (await notice(page)) !== null, 10), `${address}: nothing said`);
          assert.match(await notice(page), says);
          assert.equal(await hash(page), '#2026-12-24T12:34:56.78/1', 'the address names the cheque on the screen again');
          await h.sleep(1000);
          assert.equal(await page.evaluate(() => window.notReloaded), true, 'no new start');
          await h.expectCanvas(page, own, `${address}: the cheque on the screen stays`, 1);
          assert.equal(await page.evaluate(() => cheque12Page.phase), 'waiting');
        }
        assert.deepEqual(errors, []);
        await page.close();
      }
    }],
    ['Copy link says so over the picture, never moving it, and the note goes with the next cheque, on Exit, or after a few seconds', async () => {
      const { page, errors } = await h.openPage(browser, url, INSTANT, 'America/New_York');
      await page.setViewport({ width: 412, height: 915, deviceScaleFactor: 2.625 }); // a phone's width: the link wraps
      await page.evaluate(() => {
        delete Navigator.prototype.share;
        window.copied = [];
        navigator.clipboard.writeText = text => { window.copied.push(text); return Promise.resolve(); };
      });
      const copy = async () => {
        await page.click('#share');
        assert.ok(await h.waitFor(async () => (await notice(page)) !== null, 5), 'nothing said');
      };
      await waitPhase(page, 'waiting');
      const before = await pictureBox(page);
      await copy();
      assert.equal(await notice(page), `Link copied: ${url}#2026-12-24T12:34:56.78/1`);
      assert.deepEqual(await page.evaluate(() => window.copied), [`${url}#2026-12-24T12:34:56.78/1`]);
      await h.sleep(200);
      assert.deepEqual(await pictureBox(page), before, 'the picture stays where it was');
      await page.keyboard.press('Enter');
      await waitPhase(page, 'drawing');
      assert.equal(await notice(page), null, 'the next cheque: the link named the one before');
      await waitPhase(page, 'waiting');
      await copy();
      assert.ok(await h.waitFor(async () => (await notice(page)) === null, 20), 'the note stays');
      await copy();
      await page.keyboard.press('Escape');
      await waitPhase(page, 'ended');
      assert.equal(await notice(page), null, 'the program has ended');
      assert.deepEqual(await pictureBox(page), before, 'the picture never moved');
      assert.deepEqual(errors, []);
      await page.close();
    }],
  ]);
});
