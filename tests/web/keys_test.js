// The browser version's keys: the page's translation into the program's keys, which keys
// it keeps from the browser (Tab moves between the page's buttons), keys typed during
// drawing taken one per wait, and F1 and the cursor keys arriving as one two-byte key each.
//   node keys_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');

const INSTANT = Date.UTC(2027, 1, 28, 7, 15, 42, 50); // 07:15:42.05 in London
const NATIVE = ['--date', '2027-02-28', '--time', '07:15:42.05'];

// keydown event fields -> the key text the program gets: a code page 437 byte, or a zero
// byte and the scan code (null: the browser keeps the key).
const TRANSLATIONS = [
  [{ key: 'Enter' }, [13]],
  [{ key: 'Escape' }, [27]],
  [{ key: 'Backspace' }, [8]],
  [{ key: 'Tab' }, null], // to the next button
  [{ key: 'Tab', shiftKey: true }, null],
  [{ key: ' ' }, [32]],
  [{ key: 'a' }, [97]],
  [{ key: 'Z', shiftKey: true }, [90]],
  [{ key: '£', shiftKey: true }, [0x9C]],
  [{ key: 'é' }, [0x82]],
  [{ key: '€' }, null], // no code page 437 character
  [{ key: 'F1' }, [0, 59]],
  [{ key: 'F10' }, [0, 68]],
  [{ key: 'F11' }, [0, 133]],
  [{ key: 'F12' }, [0, 134]],
  [{ key: 'ArrowUp' }, [0, 72]],
  [{ key: 'ArrowDown' }, [0, 80]],
  [{ key: 'ArrowLeft' }, [0, 75]],
  [{ key: 'ArrowRight' }, [0, 77]],
  [{ key: 'Home' }, [0, 71]],
  [{ key: 'End' }, [0, 79]],
  [{ key: 'PageUp' }, [0, 73]],
  [{ key: 'PageDown' }, [0, 81]],
  [{ key: 'Insert' }, [0, 82]],
  [{ key: 'Delete' }, [0, 83]],
  [{ key: 'Shift', shiftKey: true }, null],
  [{ key: 'Dead' }, null],
  [{ key: 'r', ctrlKey: true }, null], // reload
  [{ key: 'w', ctrlKey: true }, null], // close the tab
  [{ key: 'ArrowLeft', altKey: true }, null], // back
  [{ key: 'a', metaKey: true }, null],
  [{ key: '@', ctrlKey: true, altKey: true, altGraph: true }, [64]], // AltGr typed it
  [{ key: 'a', isComposing: true }, null],
];

// Pressed with the program waiting: does the page keep the key from the browser?
const PREVENTED = [
  ['ArrowDown', [], true], ['PageDown', [], true], ['End', [], true], ['Space', [], true],
  ['Tab', [], false], ['Backspace', [], true], ['KeyR', ['Control'], false], ['Shift', [], false],
  ['ArrowLeft', ['Alt'], false],
];

h.main(async ({ browser, url, snapshotTool }) => {
  const native = options => h.nativePicture(snapshotTool, [...NATIVE, ...options]);
  const { page, errors } = await h.openPage(browser, url, INSTANT, 'Europe/London');
  // Patterns here take 2.4 to 6.6 s: the page says when the program waits for a key.
  const settle = async what => assert.ok(await h.waitFor(() => page.evaluate(() => cheque12Page.phase === 'waiting'), 60),
                                         `${what}: the program never waited for a key`);
  await page.mouse.click(5, 5); // lets sound start, so that every beep can be counted

  return h.runCases([
    ['the page turns each keydown into the program\'s key text', async () => {
      // The characters go through the program's own table: once it runs.
      assert.ok(await h.waitFor(() => page.evaluate(() => cheque12Page.firstFrameAt !== null), 30),
                'no frame shown');
      const results = await page.evaluate(cases => cases.map(([fields]) => {
        const event = { ctrlKey: false, altKey: false, metaKey: false, shiftKey: false, isComposing: false,
                        ...fields, getModifierState: name => name === 'AltGraph' && !!fields.altGraph };
        return cheque12Page.keyCode(event);
      }), TRANSLATIONS);
      // The page hands a key over as one number: its byte, or 256 plus its scan code.
      const asText = code => (code === null ? null : code >= 256 ? [0, code - 256] : [code]);
      TRANSLATIONS.forEach(([fields, expected], i) => assert.deepEqual(asText(results[i]), expected, JSON.stringify(fields)));
    }],
    ['keys typed while drawing are taken one per wait; F1 is one key', async () => {
      await page.keyboard.press('Enter');
      await page.keyboard.press('F1');
      await h.expectCanvas(page, native(['--pattern', '3']), 'third pattern');
      await settle('after the third pattern');
      await h.sleep(500); // a fourth pattern, wrongly begun, would have shown by now
      assert.equal(await h.tones(page), 3, 'three patterns, three beeps, then the wait');
      await h.expectCanvas(page, native(['--pattern', '3']), 'still the third pattern', 1);
    }],
    ['the cursor keys and F12 each bring one new cheque', async () => {
      let pattern = 3;
      for (const key of ['ArrowUp', 'ArrowRight', 'PageDown', 'F12']) {
        await page.keyboard.press(key);
        ++pattern;
        await h.expectCanvas(page, native(['--pattern', String(pattern)]), `${key}: pattern ${pattern}`);
        assert.ok(await h.waitFor(async () => (await h.tones(page)) === pattern, 10), `${key}: beep ${pattern}`);
      }
      await settle('after the keys');
      await h.sleep(500);
      assert.equal(await page.evaluate(() => cheque12Page.phase), 'waiting', 'no pattern more than keys pressed');
      assert.equal(await h.tones(page), pattern, 'no pattern more than keys pressed');
    }],
    ['the program\'s keys are kept from the browser, its shortcuts are not', async () => {
      for (const [key, modifiers, prevented] of PREVENTED) {
        for (const modifier of modifiers) await page.keyboard.down(modifier);
        await page.keyboard.press(key);
        for (const modifier of modifiers) await page.keyboard.up(modifier);
        await h.sleep(100);
        const record = await page.evaluate(() => window.cheque12Record.keys.filter(k => !['Control', 'Alt'].includes(k.key)).at(-1));
        assert.equal(record.prevented, prevented, `${modifiers.concat(key).join('+')}`);
      }
      assert.equal(await page.evaluate(() => scrollY), 0, 'the page did not scroll');
    }],
    ['no script errors on the page', async () => {
      assert.deepEqual(errors, []);
    }],
  ]);
});
