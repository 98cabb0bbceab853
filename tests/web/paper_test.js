// The page's paper work. Print: Chromium's PDF of the page holds the cheque on the screen
// at 0.30 mm a picture pixel, pixel for pixel, and a QR code that reads back as the page's
// address. Check a photo: scans and phone photos of printed cheques, made by the paper
// tests' simulated channel from the snapshot tool's --print, genuine and altered, get the
// native tool's verdict, in plain words, with the difference picture, on every emulated
// screen; pictures it cannot take are one sentence and change nothing. Signatures: the code
// read from the photo (else the address's) checked against the site's keys.txt as the
// snapshot tool checks it with --trust, on captures of signed, forged and tampered prints,
// the page's verdicts the tool's. With CHEQUE12_WEB_PAPER_PICTURES
// set to a folder, saves README's two pictures of a phone there.
//   node paper_test.js WEB_BUILD_DIR NATIVE_SNAPSHOT_TOOL SIMULATED_CAPTURE_TOOL
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./harness');

const REFERENCE = '2026-12-24T12:34:56.78/3';
const LATER = Date.UTC(2031, 5, 1, 3, 4, 5, 60); // the page's own clock: the address decides
const GROUND = [121, 121, 121]; // the cheque's ground grey, as 8-bit levels
const DPI = 600; // the PDF rendered at this resolution
const MM_PER_PIXEL = 0.30;

const captureTool = process.argv[4];
if (!captureTool || !fs.existsSync(captureTool)) {
  console.log('SKIP: the simulated capture tool is not built (it needs libjpeg, libpng, qrencode and zxing)');
  process.exit(77);
}
for (const tool of ['pdftoppm', 'zbarimg', 'convert-im6.q16']) {
  if (childProcess.spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0) {
    console.log(`SKIP: ${tool} is missing (poppler-utils, zbar-tools, imagemagick)`);
    process.exit(77);
  }
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cheque12-paper-web.'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
const file = name => path.join(work, name);
const run = (tool, args) => childProcess.execFileSync(tool, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

// The native verdict on a file, checked against `given` (REF, or REF~KEYID~SIGNATURE as a
// signed address holds it; '': the cheque its code names): its status and line (after "FILE: ").
function nativeVerdict(snapshotTool, capture, extra = [], given = REFERENCE) {
  const result = childProcess.spawnSync(snapshotTool, ['--verify', capture, ...(given ? ['--ref', given] : []), ...extra],
                                        { encoding: 'utf8' });
  const prefix = capture + ': ';
  assert.ok(result.stdout.startsWith(prefix), `native: ${result.stdout}${result.stderr}`);
  return { status: result.status, line: result.stdout.slice(prefix.length).trimEnd() };
}

// The QR codes zbarimg reads in a picture, one text each.
function qrCodes(picture) {
  const result = childProcess.spawnSync('zbarimg', ['--quiet', '--raw', '-Sdisable', '-Sqrcode.enable', picture],
                                        { encoding: 'utf8' });
  return result.stdout.split('\n').filter(Boolean);
}

// PNG's CRC-32 (Debian's Node 18 has no zlib.crc32).
function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A PNG of `width` x `height` white grey pixels, made without holding them all: a header
// the browser reads for the size, and rows that compress to almost nothing.
function hugePng(name, width, height) {
  const chunk = (type, body) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(body.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), body])));
    return Buffer.concat([length, Buffer.from(type), body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // depth, then colour type 0: grey
  const row = Buffer.alloc(width + 1, 0xff);
  row[0] = 0;
  const deflate = zlib.deflateSync(Buffer.concat(Array(height).fill(row)), { level: 9 });
  fs.writeFileSync(file(name), Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', header),
                                              chunk('IDAT', deflate), chunk('IEND', Buffer.alloc(0))]));
  return file(name);
}

h.main(async ({ browser, url, snapshotTool }) => {
  // The printed pages, with the page's own address in the code, and the captures of them.
  const address = `${url}#${REFERENCE}`;
  run(snapshotTool, ['--print', '--ref', REFERENCE, '--link', url, file('page.png')]);
  run(snapshotTool, ['--ref', REFERENCE, file('screen.png')]);
  // A repainted digit: a stroke added to the last 2 of 34.22 (column 71 of row 20).
  run('convert-im6.q16', [file('screen.png'), '-fill', 'black', '-draw', 'rectangle 561,307 562,316', file('altered.png')]);
  run(snapshotTool, ['--print', '--picture', file('altered.png'), '--ref', REFERENCE, '--link', url, file('altered-page.png')]);
  const capture = (page, kind, seed, name, extra = []) => {
    run(captureTool, [`--${kind}`, '--seed', String(seed), ...extra, file(page), file(name)]);
    return file(name);
  };
  // name, capture, the verdict it must get (null: whatever the native tool says).
  const CAPTURES = [
    ['a genuine scan', capture('page.png', 'scan', 4, 'scan.jpg'), 0],
    ['a genuine photo', capture('page.png', 'photo', 1, 'photo.jpg'), 0],
    ['another genuine photo', capture('page.png', 'photo', 9, 'photo9.jpg'), 0],
    ['a genuine photo, steeply tilted', capture('page.png', 'photo', 6, 'photo6.jpg'), null],
    ['a scan of the altered cheque', capture('altered-page.png', 'scan', 4, 'altered-scan.jpg'), 1],
    ['a photo of the altered cheque', capture('altered-page.png', 'photo', 1, 'altered-photo.jpg'), 1],
    ['a photo the channel darkened', capture('page.png', 'photo', 8, 'photo8.jpg'), null],
    ['a photo without its marks in view', capture('page.png', 'photo', 5, 'photo5.jpg'), null],
  ];

  // The page at `hash`, on the emulated `screen` if given, once the cheque is finished.
  async function openAt(siteUrl, hash, screen) {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', error => errors.push(String(error)));
    const session = await page.createCDPSession();
    if (screen) {
      const [, width, height, ratio, touch] = screen;
      await session.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: touch });
      await session.send('Emulation.setTouchEmulationEnabled', touch ? { enabled: true, maxTouchPoints: 5 } : { enabled: false });
    }
    await session.send('Emulation.setTimezoneOverride', { timezoneId: 'Asia/Tokyo' });
    await page.evaluateOnNewDocument(h.instrumentPage, LATER);
    await page.goto(`${siteUrl}#${hash}`, { waitUntil: 'load' });
    assert.ok(await h.waitFor(() => page.evaluate(() => cheque12Page.phase === 'waiting'), 60), 'the cheque is never finished');
    return { page, session, errors };
  }

  // Hands the photo to the page through its file input (as a file chooser or the camera
  // would) and waits for a verdict or a sentence saying why there is none.
  async function checkPhoto(page, photo, { chooser = false } = {}) {
    const before = await page.evaluate(() => cheque12Paper.lastVerdict);
    await page.$eval('#paper-note', note => { note.textContent = ''; note.hidden = true; });
    if (chooser) {
      // A first gesture lets sound start, and the note that says it must wait for one goes,
      // which moves the buttons: done first, so that the click stays on its button.
      await page.keyboard.press('Shift');
      await h.waitFor(() => page.$eval('#sound-note', note => note.hidden), 5);
      const [fileChooser] = await Promise.all([page.waitForFileChooser(), page.click('#check-photo')]);
      await fileChooser.accept([photo]);
    } else {
      await (await page.$('#photo')).uploadFile(photo);
    }
    const said = () => page.evaluate(before => {
      const note = document.getElementById('paper-note');
      const verdict = cheque12Paper.lastVerdict;
      if (verdict && JSON.stringify(verdict) !== before) return { verdict };
      if (!note.hidden && note.classList.contains('paper-error')) return { sentence: note.textContent };
      return null;
    }, JSON.stringify(before));
    let answer = null;
    assert.ok(await h.waitFor(async () => (answer = await said()) !== null, 120), 'the page never answered');
    return answer;
  }

  const panel = page => page.evaluate(() => {
    const box = e => e.getBoundingClientRect().toJSON();
    const panel = document.getElementById('photo-check'), picture = document.getElementById('photo-difference');
    return { shown: !panel.hidden, words: document.getElementById('photo-verdict').textContent,
             line: document.getElementById('photo-line').textContent,
             announced: document.getElementById('announcer').textContent,
             picture: picture.hidden ? null : { width: picture.naturalWidth, height: picture.naturalHeight, box: box(picture) },
             verdictBox: box(document.getElementById('photo-verdict')),
             backBox: box(document.getElementById('photo-back')),
             viewport: { width: innerWidth, height: innerHeight } };
  });

  // A site of links to the build's files, less those `left` matches, with `added` files.
  function siteLike(name, added, left = /^$/) {
    const site = file(name), built = h.siteOf(process.argv[2]);
    fs.mkdirSync(site);
    for (const entry of fs.readdirSync(built))
      if (!left.test(entry)) fs.symlinkSync(path.join(built, entry), path.join(site, entry));
    for (const [entry, text] of Object.entries(added)) fs.writeFileSync(path.join(site, entry), text);
    return site;
  }

  const inside = (box, viewport) => box.left >= 0 && box.top >= 0 && box.right <= viewport.width + 0.5 &&
                                    box.bottom <= viewport.height + 0.5 && box.width > 0 && box.height > 0;

  return h.runCases([
    ['Print: the PDF holds the cheque on the screen at 0.30 mm a picture pixel, and its code reads back as the address', async () => {
      const { page, session, errors } = await openAt(url, REFERENCE);
      assert.equal(await page.$eval('#print', b => b.disabled), false, 'Print is there once the pattern is finished');
      await page.evaluate(() => { window.printed = 0; window.print = () => ++window.printed; });
      await page.click('#print');
      assert.ok(await h.waitFor(() => page.evaluate(() => window.printed === 1), 60), 'the print dialog never opened');
      const { data } = await session.send('Page.printToPDF', { paperWidth: 210 / 25.4, paperHeight: 297 / 25.4,
                                                                marginTop: 0, marginBottom: 0, marginLeft: 0, marginRight: 0 });
      fs.writeFileSync(file('print.pdf'), Buffer.from(data, 'base64'));
      assert.match(run('pdfinfo', [file('print.pdf')]), /Pages:\s+1\n/);
      run('pdftoppm', ['-r', String(DPI), '-png', '-singlefile', file('print.pdf'), file('print')]);
      assert.deepEqual(qrCodes(file('print.png')), [address]);

      // The cheque area's edges where the ground meets the paper, along its middle row and
      // its first column, give its size; each picture pixel's centre its colour.
      const raster = h.decodePng(file('print.png'));
      const at = (x, y) => Array.from(raster.rgba.subarray(4 * (y * raster.width + x), 4 * (y * raster.width + x) + 3));
      const isGround = (x, y) => at(x, y).every((level, c) => Math.abs(level - GROUND[c]) <= 8);
      const pixelsPerMm = DPI / 25.4;
      const middle = Math.round((30 + 213 * MM_PER_PIXEL / 2) * pixelsPerMm);
      let left = 0;
      while (left < raster.width && !isGround(left, middle)) ++left;
      let right = raster.width - 1;
      while (right > 0 && !isGround(right, middle)) --right;
      const column = left + 2;
      let top = 0;
      while (top < raster.height && !isGround(column, top)) ++top;
      let bottom = Math.round(120 * pixelsPerMm);
      while (bottom > 0 && !isGround(column, bottom)) --bottom;
      const across = (right - left + 1) / pixelsPerMm / 584, down = (bottom - top + 1) / pixelsPerMm / 213;
      for (const [what, mm] of [['across', across], ['down', down]])
        assert.ok(Math.abs(mm - MM_PER_PIXEL) < 0.0005, `${mm.toFixed(4)} mm a picture pixel ${what}, not 0.30`);
      assert.ok(Math.abs(top / pixelsPerMm - 30) < 0.5, `the cheque's top ${top / pixelsPerMm} mm down the page, as --print puts it`);

      const screen = h.decodePng(file('screen.png'));
      let differing = 0, first = null;
      for (let y = 0; y < 213; ++y) {
        for (let x = 0; x < 584; ++x) {
          const printed = at(Math.floor(left + (x + 0.5) * across * pixelsPerMm), Math.floor(top + (y + 0.5) * down * pixelsPerMm));
          const o = 4 * ((186 + y) * 640 + 28 + x);
          if (printed.some((level, c) => Math.abs(level - screen.rgba[o + c]) > 8)) {
            ++differing;
            first = first || { x, y, printed, shown: Array.from(screen.rgba.subarray(o, o + 3)) };
          }
        }
      }
      assert.equal(differing, 0, `printed picture pixels differ from the cheque's, the first ${JSON.stringify(first)}`);
      assert.deepEqual(errors, []);
      await page.close();
    }],

    ['Check a photo: each capture gets the native tool\'s verdict, in plain words, with the difference picture', async () => {
      const { page, errors } = await openAt(url, REFERENCE);
      for (const [name, photo, expected] of CAPTURES) {
        const native = nativeVerdict(snapshotTool, photo);
        if (expected !== null) assert.equal(native.status, expected, `${name}, natively: ${native.line}`);
        const answer = await checkPhoto(page, photo);
        assert.ok(answer.verdict, `${name}: ${answer.sentence}`);
        const { status, line, words } = answer.verdict;
        assert.deepEqual({ status, line }, native, name);
        const shown = await panel(page);
        if (status === 2) {
          assert.equal(shown.shown, false, `${name}: cannot check leaves the cheque on the screen`);
          assert.equal(await page.$eval('#paper-note', n => n.textContent), words);
          assert.match(words, /^Cannot check this photo: /);
        } else {
          assert.equal(shown.shown, true, name);
          assert.equal(shown.line, line, name);
          assert.equal(shown.words, words, name);
          assert.equal(shown.announced, words, `${name}: said in the live region`);
          assert.match(words, status === 0 ? /^Genuine: this photo shows cheque 3 of the run/ : /^Altered: /, name);
          // The straightened capture and the redraw beside it, s samples a picture pixel with
          // a gap of 4 pixels between them; what differs framed in magenta.
          assert.ok(shown.picture, `${name}: the difference picture`);
          const s = shown.picture.height / 213;
          assert.deepEqual([Number.isInteger(s), shown.picture.width], [true, (2 * 584 + 4) * s], `${name}: ${JSON.stringify(shown.picture)}`);
          const framed = await page.$eval('#photo-difference', image => {
            const canvas = document.createElement('canvas');
            canvas.width = image.naturalWidth;
            canvas.height = image.naturalHeight;
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
            let count = 0;
            for (let i = 0; i < data.length; i += 4) count += data[i] === 255 && data[i + 1] === 0 && data[i + 2] === 255;
            return count;
          });
          assert.equal(framed > 0, status === 1, `${name}: ${framed} magenta pixels framing what differs`);
          if (expected === 1) assert.match(words, /^Altered: the amount in figures \(column 71 of row 20\) differs from cheque 3/, name);
          await page.click('#photo-back');
          assert.equal((await panel(page)).shown, false, `${name}: back to the cheque`);
        }
      }
      assert.equal(await page.evaluate(() => location.hash), '#' + REFERENCE, 'the cheque is the same throughout');
      assert.deepEqual(errors, []);
      await page.close();
    }],

    ['Check a photo: the photo\'s code names the cheque where the address names none, and must agree where it does', async () => {
      // The address, the photo, the status it must get: the page's line is the tool's with --ref ADDRESS.
      const ADDRESSES = [
        ['', CAPTURES[0][1], 0],
        ['', CAPTURES[4][1], 1],
        ['2026-12-24T12:34:56.78/4', CAPTURES[0][1], 1],
      ];
      for (const [hash, photo, status] of ADDRESSES) {
        const native = nativeVerdict(snapshotTool, photo, [], hash);
        assert.equal(native.status, status, `#${hash}, natively: ${native.line}`);
        const { page, errors } = await openAt(url, hash);
        const answer = await checkPhoto(page, photo);
        assert.ok(answer.verdict, `#${hash}: ${answer.sentence}`);
        assert.deepEqual({ status: answer.verdict.status, line: answer.verdict.line }, native, `#${hash}`);
        assert.equal(answer.verdict.printed, `${REFERENCE}`, 'the code read from the photo');
        assert.deepEqual(errors, []);
        await page.close();
      }
    }],

    ['Check a photo: a photo over 24 megapixels is scaled down to them first, not refused', async () => {
      const photo = capture('page.png', 'photo', 1, 'photo30.jpg', ['--frame', '6000x5000']);
      const native = nativeVerdict(snapshotTool, photo);
      assert.equal(native.status, 0, native.line);
      const { page, errors } = await openAt(url, REFERENCE);
      const answer = await checkPhoto(page, photo);
      assert.ok(answer.verdict, answer.sentence);
      const { status, line, width, height } = answer.verdict;
      assert.ok(width * height <= 24e6 && width * height > 23.9e6 && Math.abs(width / height - 6 / 5) < 0.01,
                `checked at ${width} x ${height}`);
      assert.equal(status, native.status, line);
      assert.deepEqual(errors, []);
      await page.close();
    }],

    ['Check a photo: what cannot be checked is one sentence, and nothing else changes', async () => {
      fs.writeFileSync(file('notes.jpg'), 'These are not the pixels of a photo.\n');
      run('convert-im6.q16', ['-size', '1600x1200', 'plasma:tan-grey', '-quality', '85', file('desk.jpg')]);
      const BAD = [
        ['a file that is no picture', file('notes.jpg'), /^“notes\.jpg” is not a picture this browser can read/],
        ['a 100-megapixel photo', hugePng('huge.png', 10001, 10000), /is 100 megapixels: the largest photo checked is 100 megapixels/],
        ['a photo without a cheque', file('desk.jpg'), /^Cannot check this photo: no cheque found\./],
      ];
      const { page, errors } = await openAt(url, REFERENCE);
      const before = await h.canvasPixels(page);
      for (const [name, photo, sentence] of BAD) {
        const answer = await checkPhoto(page, photo);
        const said = answer.sentence || answer.verdict.words;
        assert.match(said, sentence, name);
        assert.equal(said.split(/(?<=\.) (?=[A-Z])/).length <= 2, true, `${name}: a sentence or two, not more: ${said}`);
        assert.equal((await panel(page)).shown, false, `${name}: no verdict over the cheque`);
        assert.equal(await page.evaluate(() => cheque12Page.phase), 'waiting', name);
        assert.equal(h.differences(await h.canvasPixels(page), before).count, 0, `${name}: the cheque stays on the screen`);
      }
      // The camera refused, or the chooser closed without a photo.
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#check-photo')]);
      await chooser.cancel();
      assert.ok(await h.waitFor(() => page.$eval('#paper-note', n => !n.hidden && /^No photo was taken/.test(n.textContent)), 10),
                'a chooser closed without a photo is said');
      assert.equal((await panel(page)).shown, false);
      assert.deepEqual(errors, []);
      await page.close();
    }],

    ['offline, once a photo has been checked: the paper work and the QR reader come from the service worker', async () => {
      const server = await h.serve(siteLike('offline', {}));
      try {
        const { page, session, errors } = await openAt(`http://127.0.0.1:${server.address().port}/`, REFERENCE);
        assert.ok(await h.waitFor(() => page.evaluate(() => !!navigator.serviceWorker.controller), 10), 'no worker in control');
        const online = await checkPhoto(page, CAPTURES[0][1]);
        assert.ok(online.verdict && online.verdict.printed === REFERENCE, JSON.stringify(online));
        server.offline = true;
        await session.send('Network.enable');
        await session.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        await page.reload({ waitUntil: 'load' });
        assert.ok(await h.waitFor(() => page.evaluate(() => cheque12Page.phase === 'waiting'), 60), 'the cheque is never finished offline');
        const offline = await checkPhoto(page, CAPTURES[0][1]);
        assert.ok(offline.verdict, offline.sentence);
        assert.deepEqual([offline.verdict.status, offline.verdict.line, offline.verdict.printed],
                         [online.verdict.status, online.verdict.line, online.verdict.printed]);
        assert.deepEqual(errors, []);
        await page.close();
      } finally {
        server.close();
      }
    }],

    ['a site without the paper wasm: Print and Check a photo each say so in one sentence, and the cheque stays', async () => {
      const server = await h.serve(siteLike('incomplete', {}, /^cheque12-check-.*\.wasm$/));
      try {
        const { page, errors } = await openAt(`http://127.0.0.1:${server.address().port}/`, REFERENCE);
        const before = await h.canvasPixels(page);
        const answer = await checkPhoto(page, CAPTURES[0][1]);
        assert.equal(answer.sentence, 'The paper part of cheque12 could not be loaded from the site. Reload the page to try again.');
        await page.evaluate(() => { window.printed = 0; window.print = () => ++window.printed; });
        await page.$eval('#paper-note', note => { note.textContent = ''; });
        await page.click('#print');
        assert.ok(await h.waitFor(() => page.$eval('#paper-note', n => /could not be loaded/.test(n.textContent)), 30));
        assert.equal(await page.evaluate(() => window.printed), 0, 'no print dialog for a page with nothing to print');
        assert.equal((await panel(page)).shown, false);
        assert.equal(h.differences(await h.canvasPixels(page), before).count, 0, 'the cheque stays on the screen');
        assert.deepEqual(errors, []);
        await page.close();
      } finally {
        server.close();
      }
    }],

    ...h.SCREENS.map(screen => [`on the screen "${screen[0]}", a photo through the file chooser gets its verdict inside the viewport`, async () => {
      const { page, session, errors } = await openAt(url, REFERENCE, screen);
      // README's two pictures of a phone, when asked for: the cheque, and a photo's verdict.
      const pictures = screen[0] === 'phone, portrait' && process.env.CHEQUE12_WEB_PAPER_PICTURES;
      const savePicture = async name => {
        const { data } = await session.send('Page.captureScreenshot', { format: 'png' }); // as emulated
        fs.writeFileSync(path.join(pictures, name), Buffer.from(data, 'base64'));
      };
      if (pictures) await savePicture('web-phone-cheque.png');
      const answer = await checkPhoto(page, CAPTURES[5][1], { chooser: true });
      if (pictures) await savePicture('web-phone-altered.png');
      assert.equal(answer.verdict && answer.verdict.status, 1, JSON.stringify(answer));
      const shown = await panel(page);
      assert.equal(shown.shown, true);
      for (const part of ['verdictBox', 'backBox'])
        assert.ok(inside(shown[part], shown.viewport), `${part} ${JSON.stringify(shown[part])} in ${JSON.stringify(shown.viewport)}`);
      assert.ok(inside(shown.picture.box, shown.viewport), `the difference picture ${JSON.stringify(shown.picture.box)}`);
      await page.click('#photo-back');
      assert.equal((await panel(page)).shown, false);
      assert.deepEqual(errors, []);
      await page.close();
    }]),

    ['signatures: the photo\'s code checked with WebCrypto against keys.txt, as the snapshot tool checks it with --trust', async () => {
      run(snapshotTool, ['--new-key', file('bank.key')]);
      run(snapshotTool, ['--new-key', file('other.key')]);
      const publicKey = fs.readFileSync(file('bank.key.pub'), 'utf8');
      const keyId = publicKey.split(' ')[1];
      // A signed print, its code and a scan of it.
      const signedPrint = (key, name) => {
        run(snapshotTool, ['--print', '--ref', REFERENCE, '--link', url, '--sign', file(key), file(name + '.png')]);
        return { code: qrCodes(file(name + '.png'))[0].replace(/^.*#/, ''), capture: capture(name + '.png', 'scan', 4, name + '.jpg') };
      };
      const signed = signedPrint('bank.key', 'signed'), byOther = signedPrint('other.key', 'by-other');
      assert.match(signed.code, new RegExp(`^${REFERENCE.replace(/[.]/g, '\\.')}~${keyId}~[A-Za-z0-9_-]{86}$`));
      // The bank's print with one byte of the signature changed in its code.
      const signature = Buffer.from(signed.code.split('~')[2], 'base64url');
      signature[10] ^= 1;
      const tampered = `${REFERENCE}~${keyId}~${signature.toString('base64url')}`;
      const tamperedCapture = capture('signed.png', 'scan', 4, 'tampered.jpg', ['--code', `${url}#${tampered}`]);
      const unsigned = CAPTURES[0][1];

      const site = siteLike('keys', { 'keys.txt': '# the bank\'s key\n' + publicKey });
      const server = await h.serve(site);
      const keysUrl = `http://127.0.0.1:${server.address().port}/`;
      try {
        const probe = await openAt(url, REFERENCE); // WebCrypto is there in a secure context, as the page is
        const edwards = await probe.page.evaluate(() =>
          crypto.subtle.generateKey({ name: 'Ed25519' }, false, ['sign']).then(() => true, () => false));
        await probe.page.close();
        assert.ok(edwards, 'this Chromium has no Ed25519 in WebCrypto: the page would check no signature');
        // name, whether keys.txt holds the bank's key, the address's cheque, the photo, and
        // the status it must get: the page's line is the tool's.
        const SIGNED = [
          ['a signature by a trusted key', true, REFERENCE, signed.capture, 0],
          ['a signature by a trusted key, the address signed too', true, signed.code, signed.capture, 0],
          ['one byte of the signature changed', true, REFERENCE, tamperedCapture, 1],
          ['one byte changed, the address the genuine code', true, signed.code, tamperedCapture, 1],
          ['a signature by a key keys.txt does not hold', true, REFERENCE, byOther.capture, 1],
          ['an unsigned cheque where keys are trusted', true, REFERENCE, unsigned, 2],
          ['an unsigned print where the address is signed', false, signed.code, unsigned, 1],
          ['a signed cheque on a site without keys.txt', false, REFERENCE, signed.capture, 0],
          ['a tampered code on a site without keys.txt', false, REFERENCE, tamperedCapture, 0],
        ];
        for (const [name, trusting, hash, photo, status] of SIGNED) {
          const native = nativeVerdict(snapshotTool, photo, trusting ? ['--trust', file('bank.key.pub')] : [], hash);
          assert.equal(native.status, status, `${name}, natively: ${native.line}`);
          const { page, errors } = await openAt(trusting ? keysUrl : url, hash);
          const answer = await checkPhoto(page, photo);
          assert.ok(answer.verdict, `${name}: ${answer.sentence}`);
          assert.deepEqual({ status: answer.verdict.status, line: answer.verdict.line }, native, name);
          if (status === 0 && /signed by/.test(native.line)) assert.match(answer.verdict.words, /Signed by /, name);
          if (status === 1) assert.match(answer.verdict.words, /^Altered: .*(signature|signed)/, name);
          assert.deepEqual(errors, [], name);
          await page.close();
        }
      } finally {
        server.close();
      }
    }],
  ]);
});
