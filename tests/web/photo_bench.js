// What checking a photo costs on the page, in headless Chromium, against the snapshot
// tool on the same files, taking turns in one run so that the ratio holds on a busy
// machine: a 12-megapixel phone photo and a 30-megapixel one (scaled to 24 on the page)
// from the paper tests' simulated channel. The page's time runs from the file handed to
// the page to the verdict shown (decoding and the worker included; the paper wasm is
// loaded before the first measured run), and of it the QR code's reading on the page; the
// tool's is its whole run, reading the JPEG included. Not a test: it judges nothing.
//   node photo_bench.js [--runs N] SITE_DIR NATIVE_SNAPSHOT_TOOL SIMULATED_CAPTURE_TOOL
'use strict';
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');

const REFERENCE = '2026-12-24T12:34:56.78/3';
const PHOTOS = [['12 megapixels', '4000x3000'], ['30 megapixels', '6000x5000']];

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  let args = process.argv.slice(2), runs = 5;
  if (args[0] === '--runs') runs = Number(args[1]), args = args.slice(2);
  const [site, snapshotTool, captureTool] = args;
  if (!captureTool) {
    console.error('usage: node photo_bench.js [--runs N] SITE_DIR NATIVE_SNAPSHOT_TOOL SIMULATED_CAPTURE_TOOL');
    process.exit(2);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cheque12-photo-bench.'));
  const page = path.join(work, 'page.png');
  childProcess.execFileSync(snapshotTool, ['--print', '--ref', REFERENCE, page]);
  const photos = PHOTOS.map(([name, frame]) => {
    const photo = path.join(work, frame + '.jpg');
    childProcess.execFileSync(captureTool, ['--photo', '--seed', '1', '--frame', frame, page, photo]);
    return { name, photo, page: [], reading: [], native: [] };
  });

  const server = await h.serve(path.resolve(site));
  const { browser, close } = await h.startBrowser();
  const tab = await browser.newPage();
  await tab.goto(`http://127.0.0.1:${server.address().port}/#${REFERENCE}`, { waitUntil: 'load' });
  await h.waitFor(() => tab.evaluate(() => cheque12Page.phase === 'waiting'), 60);
  const onPage = async photo => {
    const before = await tab.evaluate(() => JSON.stringify(cheque12Paper.lastVerdict));
    await (await tab.$('#photo')).uploadFile(photo);
    await h.waitFor(() => tab.evaluate(b => JSON.stringify(cheque12Paper.lastVerdict) !== b, before), 120);
    return tab.evaluate(() => cheque12Paper.lastVerdict);
  };
  await onPage(photos[0].photo); // the paper wasm loaded and compiled once
  for (let run = 0; run < runs; ++run) {
    for (const p of photos) {
      const verdict = await onPage(p.photo);
      p.page.push(verdict.milliseconds / 1000);
      p.reading.push(verdict.readingMilliseconds / 1000);
      const started = process.hrtime.bigint();
      childProcess.spawnSync(snapshotTool, ['--verify', p.photo, '--ref', REFERENCE]);
      p.native.push(Number(process.hrtime.bigint() - started) / 1e9);
    }
  }
  await close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });

  console.log(`photo          page (s)  of it QR (s)  tool (s)  page / tool   (median of ${runs})`);
  for (const p of photos) {
    const pageTime = median(p.page), nativeTime = median(p.native);
    console.log(`${p.name.padEnd(14)} ${pageTime.toFixed(2).padStart(8)}  ${median(p.reading).toFixed(3).padStart(12)}  ` +
                `${nativeTime.toFixed(2).padStart(8)}  ${(pageTime / nativeTime).toFixed(2).padStart(11)}`);
  }
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
