// When the page cannot start, it says in plain words what happened and what to do, and
// leaves no "Loading…" behind, no button that could do nothing, nor any advice meant for
// a developer: a missing or failing
// script, a missing, corrupt or truncated wasm, a page opened from a file, a browser
// without WebAssembly. The files are spoilt on their way to the page, not on disk.
//   node start_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

// Words a user should never be shown.
const DEVELOPER_TALK = /Loading…|ASSERTIONS|Build with|abort\(|RuntimeError|wasm-function|undefined|exception/i;

h.main(async ({ browser, url }) => {
  const webDir = path.resolve(process.argv[2]), siteDir = h.siteOf(webDir);
  const wasm = fs.readFileSync(path.join(webDir, 'page-parts', 'index.wasm'));
  const notFound = { status: 404, contentType: 'text/plain', body: 'not found' };
  // name, how a file is spoilt ({ js | wasm: response }), what is done before the page's
  // scripts, the address, what the page must say.
  const CASES = [
    ['the script is missing', { js: notFound }, null, url, [/its script could not be loaded/, /Reload the page/]],
    ['the script stops with an error', { js: { status: 200, contentType: 'text/javascript', body: 'throw new Error("cut short")' } },
     null, url, [/its script stopped with an error/, /Reload the page/]],
    ['the wasm is missing', { wasm: notFound }, null, url, [/is missing from the site \(404/, /Reload the page/]],
    ['the wasm is corrupt', { wasm: { status: 200, contentType: 'application/wasm', body: Buffer.from('<html>oops</html>') } },
     null, url, [/is damaged or incomplete/, /Reload the page/]],
    ['the wasm is truncated', { wasm: { status: 200, contentType: 'application/wasm', body: wasm.subarray(0, wasm.length >> 1) } },
     null, url, [/is damaged or incomplete/, /Reload the page/]],
    ['the page is opened from a file', {}, null, 'file://' + path.join(siteDir, 'index.html'),
     [/cannot start from a file/, /Serve its folder over http/,
      new RegExp('python3 -m http\\.server --directory "' + siteDir.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '/" 8000'),
      /http:\/\/localhost:8000\//]],
    ['the browser has no WebAssembly', {}, () => { delete window.WebAssembly; }, url,
     [/does not run WebAssembly/, /current Firefox, Chrome, Edge or Safari/]],
  ];

  const cases = CASES.map(([name, spoilt, before, address, says]) => [name, async () => {
    const context = await browser.createBrowserContext(); // no service worker from other tests
    const page = await context.newPage();
    try {
      await page.setRequestInterception(true);
      page.on('request', request => {
        const kind = /\/cheque12-[0-9a-f]+\.(js|wasm)$/.exec(new URL(request.url()).pathname);
        if (kind && spoilt[kind[1]]) request.respond(spoilt[kind[1]]);
        else request.continue();
      });
      if (before) await page.evaluateOnNewDocument(before);
      await page.goto(address, { waitUntil: 'load' });
      const shown = () => page.$eval('#cannot-start', e => (e.hidden ? null : e.innerText));
      assert.ok(await h.waitFor(async () => (await shown()) !== null, 20), 'nothing said');
      const text = await shown();
      for (const words of says) assert.match(text, words);
      const visible = await page.evaluate(() => document.body.innerText);
      assert.doesNotMatch(visible, DEVELOPER_TALK);
      const usable = await page.$$eval('button', list => list.filter(b => b.checkVisibility() && !b.disabled)
                                                             .map(b => b.textContent.replace(/\s+/g, ' ').trim()));
      assert.deepEqual(usable, [], 'buttons that can do nothing');
      assert.equal(await page.title(), 'cheque12 (cannot start)');
      assert.equal(await page.$eval('#cannot-start', e => e.getAttribute('role')), 'alert', 'said to screen readers too');
    } finally {
      await context.close();
    }
  }]);
  return h.runCases(cases);
});
