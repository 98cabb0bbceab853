// The page as an installable app that works offline: Chromium finds nothing against
// installing it; after one visit, with the network gone (the page's emulated off and the
// server answering nothing), a reload still runs the program; after a rebuild with a
// changed wasm, the next visit runs the new one, under its new name. The rebuild is the
// build's own site step, run on a copy of the site with a wasm given a new custom section.
//   node offline_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');

const INSTANT = Date.UTC(2026, 11, 24, 12, 34, 56, 780);
const SOURCE = path.join(__dirname, '..', '..', 'devices', 'web');

// A wasm module with one more custom section: the same program, other bytes.
function withCustomSection(wasm, text) {
  const name = Buffer.from('cheque12-test'), payload = Buffer.from(text);
  const body = Buffer.concat([Buffer.from([name.length]), name, payload]);
  assert.ok(body.length < 128, 'one byte of length');
  return Buffer.concat([wasm, Buffer.from([0, body.length]), body]);
}

h.main(async ({ browser }) => {
  const webDir = path.resolve(process.argv[2]);
  // A copy of the site and of the parts it is made of, served on its own.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cheque12-site.'));
  const site = path.join(work, 'site'), parts = path.join(work, 'parts');
  fs.cpSync(path.join(webDir, 'page-parts'), parts, { recursive: true });
  fs.cpSync(h.siteOf(webDir), site, { recursive: true });
  const server = await h.serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const wasmName = page => page.evaluate(() => cheque12Files.wasm);
  const running = page => h.waitFor(() => page.evaluate(() => window.cheque12Page && cheque12Page.firstFrameAt !== null), 30);
  const context = browser.defaultBrowserContext(); // an incognito one cannot install
  let page, session;

  try {
    return await h.runCases([
      ['Chromium finds nothing against installing the page', async () => {
        page = await context.newPage();
        await page.evaluateOnNewDocument(h.instrumentPage, INSTANT);
        session = await page.createCDPSession();
        await page.goto(url, { waitUntil: 'load' });
        assert.ok(await running(page), 'the program runs');
        await page.evaluate(() => navigator.serviceWorker.ready);
        const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
        for (const icon of manifest.icons) {
          const png = h.decodePng(path.join(site, icon.src));
          assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
          assert.ok(png.rgba.some((byte, i) => i % 4 === 3 && byte === 255) && png.rgba.some((byte, i) => i % 4 === 3 && byte === 0),
                    `${icon.src}: the pattern on a transparent ground`);
        }
      }],
      ['with the network gone, a reload still runs the program', async () => {
        // Until the worker controls the page, it is not the one that answers.
        assert.ok(await h.waitFor(() => page.evaluate(() => !!navigator.serviceWorker.controller), 10), 'no worker in control');
        server.offline = true;
        await session.send('Network.enable');
        await session.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        await page.reload({ waitUntil: 'load' });
        assert.ok(await running(page), 'the program runs offline');
        assert.equal(await page.$eval('#cannot-start', e => e.hidden), true);
        await session.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        server.offline = false;
      }],
      ['after a rebuild with a changed wasm, the next visit runs the new one', async () => {
        const before = await wasmName(page);
        const wasm = path.join(parts, 'index.wasm');
        fs.writeFileSync(wasm, withCustomSection(fs.readFileSync(wasm), 'rebuilt'));
        childProcess.execFileSync('cmake', [`-DPARTS=${parts}`, `-DSITE=${site}`, `-DSOURCE=${SOURCE}`, '-P', path.join(SOURCE, 'site.cmake')]);
        const after = /wasm: '([^']+)'/.exec(fs.readFileSync(path.join(site, 'index.html'), 'utf8'))[1];
        assert.notEqual(after, before, 'the new wasm has a new name');
        assert.ok(!fs.existsSync(path.join(site, before)), 'the old wasm is gone from the site');
        await page.goto(url, { waitUntil: 'load' });
        assert.equal(await wasmName(page), after, 'the page asks for the new wasm');
        assert.ok(await running(page), 'the new build runs');
        const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map(e => new URL(e.name).pathname));
        assert.ok(fetched.includes('/' + after), JSON.stringify(fetched));
        // The new worker keeps the new build, and only it.
        assert.ok(await h.waitFor(() => page.evaluate(async wanted => {
          const names = await caches.keys();
          return names.length === 1 && !!(await (await caches.open(names[0])).match(wanted));
        }, after), 20), 'the cache holds the new build alone');
      }],
    ]);
  } finally {
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
