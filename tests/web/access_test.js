// The page read without sight, through Chromium's accessibility tree: the picture is an
// image named for what it shows (the cheque's payee, amount in words and in pounds, as
// "£453.12", and date, and whether its pattern is being drawn or finished), in words
// with no runs of blanks, the contact screen when it
// shows, a polite live region that says each cheque once and its end once without
// chattering while drawing, and the buttons reached with Tab.
//   node access_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');

const INSTANT = Date.UTC(2026, 11, 24, 17, 34, 56, 780); // 12:34:56.78 in New York

h.main(async ({ browser, url }) => {
  const page = await browser.newPage();
  const session = await page.createCDPSession();
  await session.send('Emulation.setTimezoneOverride', { timezoneId: 'America/New_York' });
  await page.evaluateOnNewDocument(h.instrumentPage, INSTANT);
  // Every text the live region is given, as it is given.
  await page.evaluateOnNewDocument(() => {
    window.cheque12Said = [];
    document.addEventListener('DOMContentLoaded', () => {
      const region = document.getElementById('announcer');
      new MutationObserver(() => window.cheque12Said.push(region.textContent))
        .observe(region, { childList: true, characterData: true, subtree: true });
    });
  });
  await page.goto(url, { waitUntil: 'load' });
  await session.send('Accessibility.enable');
  const tree = async () => (await session.send('Accessibility.getFullAXTree')).nodes.filter(n => !n.ignored);
  const picture = async () => (await tree()).find(n => n.role && n.role.value === 'image');
  const name = node => node && node.name && node.name.value;
  const phase = () => page.evaluate(() => cheque12Page.phase);
  const said = () => page.evaluate(() => window.cheque12Said);
  // The cheque's details as the picture's label gives them.
  const LABEL = /^A cheque to (.+) for (.+), (£\d[\d,]*\.\d\d), dated (\d\d - \d\d - \d{4}), with its fingerprint pattern (being drawn|finished)\./;

  return h.runCases([
    ['while drawing, the picture is an image named for the cheque and its pattern being drawn', async () => {
      assert.ok(await h.waitFor(async () => (await phase()) === 'drawing', 30), 'no cheque begun');
      const label = name(await picture());
      const parts = LABEL.exec(label);
      assert.ok(parts, label);
      assert.doesNotMatch(label, /\s\s|\s,/, 'no blanks that only place the text on the cheque');
      assert.equal(parts[4], '24 - 12 - 2026', 'the date the page\'s clock gives');
      assert.equal(parts[5], 'being drawn');
      assert.ok(parts[1].trim().length > 0 && parts[2].trim().length > 0, label);
    }],
    ['the live region says the cheque once, and the end of its pattern once', async () => {
      const region = (await tree()).find(n => (n.properties || []).some(p => p.name === 'live' && p.value.value === 'polite'));
      assert.ok(region, 'a polite live region');
      assert.ok(await h.waitFor(async () => (await phase()) === 'waiting', 30), 'the pattern never finished');
      const texts = await said();
      assert.equal(texts.length, 2, 'two things said, no chatter: ' + JSON.stringify(texts));
      const label = name(await picture());
      const [, payee, words, figures, date] = LABEL.exec(label);
      assert.ok(texts[0].includes(payee) && texts[0].includes(words) && texts[0].includes(figures) && texts[0].includes(date),
                `the new cheque said with the details of the label: ${texts[0]} / ${label}`);
      assert.doesNotMatch(texts[0], /\s\s|\s,/);
      assert.match(texts[1], /The pattern is finished/);
      assert.match(label, /finished\. The program waits for a key or a tap\.$/);
    }],
    ['the contact screen is named with its text, and the next cheque after it', async () => {
      const before = name(await picture());
      await page.keyboard.press('Space');
      assert.ok(await h.waitFor(async () => /contact screen/i.test(name(await picture())), 10), 'no contact screen named');
      const contact = name(await picture());
      // The screen's own words, read off the picture.
      assert.match(contact, /^The contact screen: For further information on the Vireth Fractals/);
      assert.match(contact, /Telephone 01632 960412 .*All rights reserved\. .*plix@example\.com A key or a tap brings a new cheque\.$/);
      await page.keyboard.press('Enter');
      assert.ok(await h.waitFor(async () => (await phase()) === 'drawing', 10), 'no new cheque');
      const next = name(await picture());
      assert.match(next, LABEL);
      assert.notEqual(next.replace(/being drawn|finished.*/, ''), before.replace(/being drawn|finished.*/, ''), 'a new cheque, a new label');
    }],
    ['a replayed cheque\'s contact screen is named with its text too', async () => {
      const replay = await browser.newPage();
      try {
        await replay.evaluateOnNewDocument(h.instrumentPage, INSTANT);
        await replay.goto(url + '#2026-12-24T12:34:56.78/3', { waitUntil: 'load' });
        const replaySession = await replay.createCDPSession();
        await replaySession.send('Accessibility.enable');
        const label = async () => name((await replaySession.send('Accessibility.getFullAXTree')).nodes
          .filter(n => !n.ignored).find(n => n.role && n.role.value === 'image'));
        assert.ok(await h.waitFor(() => replay.evaluate(() => cheque12Page.phase === 'waiting'), 30),
                  'the replayed pattern never finished');
        await replay.keyboard.press('Space');
        assert.ok(await h.waitFor(async () => /contact screen/i.test(await label()), 10), 'no contact screen named');
        assert.match(await label(), /^The contact screen: For further information on the Vireth Fractals.*plix@example\.com/);
      } finally {
        await replay.close();
      }
    }],
    ['Tab reaches the three buttons, which carry their keys', async () => {
      const reached = [];
      for (let i = 0; i < 8; ++i) {
        await page.keyboard.press('Tab');
        reached.push(await page.evaluate(() => document.activeElement.textContent.replace(/\s+/g, ' ').trim()));
      }
      for (const button of ['Another cheque Return', 'Contact details Space', 'Exit Esc'])
        assert.ok(reached.includes(button), `${button} not reached: ${JSON.stringify(reached)}`);
      const buttons = (await tree()).filter(n => n.role && n.role.value === 'button').map(name);
      for (const button of ['Another cheque', 'Contact details', 'Exit'])
        assert.ok(buttons.includes(button), `${button} is a button by that name: ${JSON.stringify(buttons)}`);
    }],
  ]);
});
