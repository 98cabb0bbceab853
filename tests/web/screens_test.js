// The page on the screens people use, emulated by Chromium with touch where the device has
// it: the whole picture inside the viewport at the scale rule's size, every picture pixel
// the same size where the rule says so (read back from a screenshot in device pixels), a
// tap or click on the picture after a pattern starting the next cheque, and the three
// buttons doing what their keys do. On a phone or tablet the picture and the buttons are
// kept together, the two centred as a group: the buttons under the picture when it is
// held upright, beside it when a phone is held sideways; and nothing moves under a finger
// while the notes that go by themselves go (the loading note, the sound note at the first
// touch), so that a tap lands on the button it began on. Saves the phone's picture for
// README when asked.
//   node screens_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');

const INSTANT = Date.UTC(2026, 11, 24, 17, 34, 56, 780); // 12:34:56.78 in New York
const NATIVE = ['--date', '2026-12-24', '--time', '12:34:56.78'];

const SCREENS = h.SCREENS;

// The picture and the buttons on a touch screen: no more than a small gap between them
// (a picture at a whole scale may leave a band of its room), and the space left over
// shared out evenly on both sides of the two together, the buttons and their notes
// centred under the picture or beside it.
async function checkGroup(page, width, height) {
  const g = await page.evaluate(() => {
    const box = e => e.getBoundingClientRect().toJSON();
    const union = boxes => ({ left: Math.min(...boxes.map(b => b.left)), right: Math.max(...boxes.map(b => b.right)),
                              top: Math.min(...boxes.map(b => b.top)), bottom: Math.max(...boxes.map(b => b.bottom)) });
    const shown = [...document.querySelectorAll('#bar button, #bar #notes > *')].filter(e => e.checkVisibility());
    return { picture: box(document.getElementById('screen')), bar: union(shown.map(box)),
             buttons: union([...document.querySelectorAll('#bar button')].map(box)) };
  });
  const what = JSON.stringify(g);
  const { picture, bar, buttons } = g;
  const upright = height > width;
  // Along the line of the two: the gap between them, and the space before and after.
  const gap = upright ? buttons.top - picture.bottom : buttons.left - picture.right;
  const before = upright ? picture.top : picture.left;
  const after = upright ? height - bar.bottom : width - bar.right;
  const length = upright ? height : width, size = upright ? picture.height : picture.width;
  assert.ok(gap >= 0 && gap <= Math.max(24, 0.2 * size), `buttons ${upright ? 'under' : 'beside'} the picture: ${what}`);
  assert.ok(Math.abs(before - after) <= 0.1 * length, `the two centred: ${before} before, ${after} after: ${what}`);
  const [start, end] = upright ? [bar.left, width - bar.right] : [bar.top, height - bar.bottom];
  assert.ok(Math.abs(start - end) <= 0.05 * (upright ? width : height), `the bar centred ${upright ? 'across' : 'down'}: ${what}`);
}

h.main(async ({ browser, url, snapshotTool }) => {
  const native = options => h.nativePicture(snapshotTool, [...NATIVE, ...options]);
  const expected = { first: native([]), second: native(['--pattern', '2']),
                     contact: native(['--pattern', '2', '--contact']) };

  // A page on the emulated screen, its clock at INSTANT in New York.
  const openScreen = async (width, height, ratio, touch) => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(String(error)));
    const session = await page.createCDPSession();
    await session.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: touch });
    await session.send('Emulation.setTouchEmulationEnabled', touch ? { enabled: true, maxTouchPoints: 5 } : { enabled: false });
    await session.send('Emulation.setTimezoneOverride', { timezoneId: 'America/New_York' });
    await page.evaluateOnNewDocument(h.instrumentPage, INSTANT);
    await page.goto(url, { waitUntil: 'load' });
    return { page, session, errors };
  };

  const screenCases = SCREENS.map(([name, width, height, ratio, touch]) => [name, async () => {
    const { page, session, errors } = await openScreen(width, height, ratio, touch);
    try {
      const phase = () => page.evaluate(() => cheque12Page.phase);
      const waitPhase = async (want, what) => assert.ok(await h.waitFor(async () => (await phase()) === want, 60),
                                                        `${what}: the page never said '${want}' (${await phase()})`);
      // A tap where there is touch, else a click, at the middle of `selector`.
      const press = async selector => {
        const box = await page.$eval(selector, e => e.getBoundingClientRect().toJSON());
        const point = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        if (!touch) return page.mouse.click(point.x, point.y);
        await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
        await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      };

      await waitPhase('waiting', 'the first pattern');
      await h.expectCanvas(page, expected.first, 'the first pattern', 10);
      const layout = await h.checkLayout(page);
      assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), touch, 'the pointer as emulated');
      if (touch) await checkGroup(page, width, height);
      if (layout.even) {
        // Each picture pixel is `whole` x `whole` device pixels of its own colour.
        const { data } = await session.send('Page.captureScreenshot', { format: 'png' });
        const shot = h.decodePng(Buffer.from(data, 'base64'));
        assert.deepEqual([shot.width, shot.height], [Math.round(width * ratio), Math.round(height * ratio)],
                         'the screenshot is in device pixels');
        const n = layout.whole, left = Math.round(layout.box.left * ratio), top = Math.round(layout.box.top * ratio);
        let wrong = 0;
        for (let y = 0; y < 480 * n; ++y)
          for (let x = 0; x < 640 * n; ++x)
            if (shot.rgba.readUInt32BE(4 * ((top + y) * shot.width + left + x)) !==
                expected.first.readUInt32BE(4 * (Math.floor(y / n) * 640 + Math.floor(x / n))))
              ++wrong;
        assert.equal(wrong, 0, `device pixels unlike their picture pixel at ${n}x`);
      }
      if (name === 'phone, portrait' && process.env.CHEQUE12_WEB_PHONE_SCREENSHOT) {
        const { data } = await session.send('Page.captureScreenshot', { format: 'png' }); // as emulated
        require('node:fs').writeFileSync(process.env.CHEQUE12_WEB_PHONE_SCREENSHOT, Buffer.from(data, 'base64'));
      }

      await press('#screen');
      await waitPhase('drawing', 'a tap on the picture');
      await waitPhase('waiting', 'the second pattern');
      await h.expectCanvas(page, expected.second, 'the second pattern', 10);
      await press('#keys button[data-key="32"]');
      await waitPhase('contact', 'Contact details');
      await h.expectCanvas(page, expected.contact, 'the contact screen', 20);
      await press('#keys button[data-key="13"]');
      await waitPhase('drawing', 'Another cheque');
      await press('#keys button[data-key="27"]'); // taken once the pattern is finished
      await waitPhase('ended', 'Exit');
      assert.deepEqual(errors, [], 'no script errors');
    } finally {
      await page.close();
    }
  }]);

  // A finger on a button from the moment the page has loaded until the notes that go by
  // themselves have gone (the sound note goes at the first touch): where the bar's buttons
  // are must not change meanwhile, and the tap is that button's click.
  const tapCases = SCREENS.filter(screen => screen[4]).map(([name, width, height, ratio, touch]) => [
    `${name}: a tap lands on the button it began on`, async () => {
      const { page, session } = await openScreen(width, height, ratio, touch);
      try {
        const buttons = () => page.evaluate(() => [...document.querySelectorAll('#bar button')].map(
          b => `${b.textContent.trim()} ${JSON.stringify(b.getBoundingClientRect().toJSON())}`));
        await page.evaluate(() => {
          window.tapped = [];
          document.addEventListener('click', event => tapped.push(event.target.closest('button')?.textContent.trim()), true);
        });
        const notes = () => page.evaluate(() => ({ loading: !document.getElementById('status').hidden,
                                                   sound: !document.getElementById('sound-note').hidden }));
        assert.ok((await notes()).sound, 'the sound note is shown before the first touch');
        const target = '#keys button[data-key="32"]';
        const box = await page.$eval(target, e => e.getBoundingClientRect().toJSON());
        const point = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        const before = await buttons();
        await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
        assert.ok(await h.waitFor(async () => { const n = await notes(); return !n.loading && !n.sound; }, 30),
                  `the notes go while the finger is down: ${JSON.stringify(await notes())}`);
        assert.deepEqual(await buttons(), before, 'the buttons stay where they were');
        await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        assert.ok(await h.waitFor(() => page.evaluate(() => tapped.length > 0), 5), 'the tap is a click');
        assert.deepEqual(await page.evaluate(() => tapped), [await page.$eval(target, e => e.textContent.trim())]);
      } finally {
        await page.close();
      }
    }]);
  // A phone held sideways that is too low for the column of buttons: each button can be
  // scrolled to, none is cut off above the top of the screen.
  const lowScreenCase = ['640 x 310 phone, landscape: every button within reach', async () => {
    const { page } = await openScreen(640, 310, 2, true);
    try {
      const reach = await page.evaluate(() => {
        const bar = document.getElementById('bar');
        return { scrollable: bar.scrollHeight > bar.clientHeight, top: bar.getBoundingClientRect().top,
                 tops: [...bar.querySelectorAll('button')].filter(b => b.checkVisibility())
                   .map(b => b.getBoundingClientRect().top) };
      });
      assert.ok(reach.scrollable, `the column scrolls: ${JSON.stringify(reach)}`);
      assert.ok(reach.tops.every(top => top >= reach.top), `no button above the column's top: ${JSON.stringify(reach)}`);
    } finally {
      await page.close();
    }
  }];
  return h.runCases([...screenCases, ...tapCases, lowScreenCase]);
});
