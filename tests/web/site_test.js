// The site the web build makes is a folder that holds only what the page needs, so that
// serving it publishes nothing of the build (its cache, Makefiles, log, libraries, the
// snapshot tool): the page, its script and wasm named for their content, the paper work's
// script and wasm and the QR reader's likewise, the service worker, the manifest and its
// icons; and each of those is named by the page, the manifest or the worker, which keeps
// them all for use offline (the paper work's and the reader's once the page has loaded them).
//   node site_test.js WEB_BUILD_DIR
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const webDir = process.argv[2];
if (!webDir) {
  console.error('usage: node site_test.js WEB_BUILD_DIR');
  process.exit(2);
}
const site = h.siteOf(webDir);
const built = dir => fs.existsSync(path.join(dir, 'index.html'));
if (!built(site) && !built(webDir)) h.skip(site + '/index.html is not built');

h.runCases([
  ['the site holds the page\'s files and nothing else', async () => {
    const entries = fs.readdirSync(site, { withFileTypes: true });
    assert.deepEqual(entries.filter(e => !e.isFile()).map(e => e.name), [], 'no folders');
    const names = entries.map(e => e.name).sort();
    const hashed = (kind, part = '') => names.filter(name => new RegExp(`^cheque12-${part}[0-9a-f]{16}\\.${kind}$`).test(name));
    assert.equal(hashed('js').length, 1, 'one script: ' + names);
    assert.equal(hashed('wasm').length, 1, 'one wasm: ' + names);
    assert.equal(hashed('js', 'check-').length, 1, 'one paper script: ' + names);
    assert.equal(hashed('wasm', 'check-').length, 1, 'one paper wasm: ' + names);
    assert.equal(hashed('js', 'qr-').length, 1, 'one QR reader script: ' + names);
    assert.equal(hashed('wasm', 'qr-').length, 1, 'one QR reader wasm: ' + names);
    const expected = ['icon-192.png', 'icon-512.png', 'index.html', 'manifest.webmanifest', 'sw.js',
                      ...hashed('js'), ...hashed('wasm'), ...hashed('js', 'check-'), ...hashed('wasm', 'check-'),
                      ...hashed('js', 'qr-'), ...hashed('wasm', 'qr-')].sort();
    assert.deepEqual(names, expected);
  }],
  ['every file is named by the page, the manifest or the worker, and each name is a file', async () => {
    const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
    const script = /<script[^>]* src="([^"]+)"/.exec(page), wasm = /wasm: '([^']+)'/.exec(page);
    assert.ok(script && wasm, 'the page names its script and wasm');
    const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
    assert.match(page, /<link rel="manifest" href="manifest\.webmanifest">/);
    const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
    const kept = JSON.parse(/const kFiles = (\[[^\]]*\])/.exec(worker)[1].replace(/'/g, '"'));
    const paperScript = /paperScript: '([^']+)'/.exec(page), paperWasm = /paperWasm: '([^']+)'/.exec(page);
    assert.ok(paperScript && paperWasm, 'the page names the paper work\'s script and wasm');
    const qrScript = /qrScript: '([^']+)'/.exec(page), qrWasm = /qrWasm: '([^']+)'/.exec(page);
    assert.ok(qrScript && qrWasm, 'the page names the QR reader\'s script and wasm');
    const later = [paperScript[1], paperWasm[1], qrScript[1], qrWasm[1]];
    const keptLater = JSON.parse(/const kLaterFiles = new Set\((\[[^\]]*\])\)/.exec(worker)[1].replace(/'/g, '"'));
    assert.deepEqual(keptLater.sort(), [...later].sort(), 'the worker keeps the paper work and the reader once loaded');
    const named = new Set([script[1], wasm[1], 'manifest.webmanifest', 'sw.js', ...later,
                           ...manifest.icons.map(icon => icon.src), ...kept.filter(file => file !== './')]);
    for (const file of named) assert.ok(fs.existsSync(path.join(site, file)), `${file} is named but missing`);
    const files = fs.readdirSync(site).filter(name => name !== 'index.html');
    assert.deepEqual(files.filter(file => !named.has(file)), [], 'files nothing names');
    assert.deepEqual(kept.sort(), ['./', script[1], wasm[1], 'manifest.webmanifest',
                                   ...manifest.icons.map(icon => icon.src)].sort(), 'the worker keeps all the page needs');
  }],
]).then(failed => process.exit(failed ? 1 : 0));
