// The page on the screens people use, emulated by Chromium with touch where the device has
// it: the whole picture inside the viewport at the scale rule's size, every picture pixel
// the same size where the rule says so (read back from a screenshot in device pixels), a
// tap or click on the picture after a pattern starting the next cheque, and the three
// buttons doing what their keys do. Saves the phone's picture for README when asked.
//   node screens_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const h = require('./harness');

const INSTANT = Date.UTC(2026, 11, 24, 17, 34, 56, 780); // 12:34:56.78 in New York
const NATIVE = ['--date', '2026-12-24', '--time', '12:34:56.78'];

const SCREENS = h.SCREENS;

h.main(async ({ browser, url, snapshotTool }) => {
  const native = options => h.nativePicture(snapshotTool, [...NATIVE, ...options]);
  const expected = { first: native([]), second: native(['--pattern', '2']),
                     contact: native(['--pattern', '2', '--contact']) };

  const cases = SCREENS.map(([name, width, height, ratio, touch]) => [name, async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(String(error)));
    try {
      const session = await page.createCDPSession();
      await session.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: touch });
      await session.send('Emulation.setTouchEmulationEnabled', touch ? { enabled: true, maxTouchPoints: 5 } : { enabled: false });
      await session.send('Emulation.setTimezoneOverride', { timezoneId: 'America/New_York' });
      await page.evaluateOnNewDocument(h.instrumentPage, INSTANT);
      await page.goto(url, { waitUntil: 'load' });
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
  return h.runCases(cases);
});
