// The page's paper work: printing the cheque on the screen as `cheque12-snapshot --print`
// prints it, and checking a photo of a printed cheque as `--verify` checks it. The layout
// and the checker are the snapshot tool's own C++, in a wasm of their own (paper_main.cpp)
// that runs in a worker, loaded the first time the page prints or checks: the page starts
// as fast without them, and goes on drawing while a photo is checked. The QR code's modules
// come from qrcode-generator, built into the page's script; the photo's QR code is read by
// zxing-wasm's reader, a script and a wasm the site serves, loaded into the worker the
// first time a photo is checked.
var cheque12Paper = (function () {
  'use strict';

  const kChequeArea = { left: 28, top: 186, width: 584, height: 213 };
  const kMmPerPixel = 0.30, kChequeWidthMm = 584 * kMmPerPixel, kChequeTopOnPageMm = 30;
  const kPicturePart = 0; // the rectangles' parts: 0 picture, 1 mark, 2 code, 3 text
  // Photos over this many pixels are scaled down to it before the check; over the largest,
  // as natively, they are refused.
  const kScaledToPixels = 24e6, kLargestPixels = 100e6;
  const kLongestLinkBase = 300;

  function element(id) { return document.getElementById(id); }

  // What the address said when the page opened: REF, or REF~KEYID~SIG where the printed
  // code was signed (the program itself is given REF alone, and rewrites the address).
  const opened = (() => {
    let text = location.hash.replace(/^#/, '');
    try { text = decodeURIComponent(text); } catch (e) { /* the program says what is wrong */ }
    const [reference, keyId, signature] = text.split('~');
    return { reference, keyId: keyId || '', signature: signature || '' };
  })();

  // The cheque on the screen once its pattern is finished (null while one is drawn).
  let finished = null;

  // The worker and its wasm, started at the first request. Each request gets its answer
  // by its number.
  let worker = null, nextRequest = 1;
  const pending = new Map();

  // Runs in the worker: loads the paper wasm and answers the page's requests.
  function workerMain() {
    let paper = null, qrFiles = null, qrReader = null;
    self.onmessage = async event => {
      const { id, kind } = event.data;
      try {
        if (kind === 'start') {
          importScripts(event.data.script);
          paper = await cheque12PaperModule({ locateFile: () => event.data.wasm });
          qrFiles = event.data.qr;
          postMessage({ id });
        } else if (kind === 'layOut') {
          postMessage({ id, figures: layOut(event.data) });
        } else if (kind === 'check') {
          postMessage(Object.assign({ id }, await check(event.data))); // no object spread: Emscripten's optimiser cannot read it
        }
      } catch (error) {
        postMessage({ id, error: String(error && error.message || error) });
      }
    };
    // The QR reader, from the site itself, the first time it is needed.
    function startQrReader() {
      if (!qrReader) {
        qrReader = (async () => {
          importScripts(qrFiles.script);
          await ZXingWASM.prepareZXingModule({ overrides: { locateFile: () => qrFiles.wasm }, fireImmediately: true });
        })();
        qrReader.catch(() => { qrReader = null; }); // a later photo tries again
      }
      return qrReader.catch(() => {
        throw new Error('The QR reader of cheque12 could not be loaded from the site. Reload the page to try again.');
      });
    }
    // The text of the QR code in `pixels` (RGBA), or null: QR codes only, as natively.
    async function readQrCode(pixels) {
      const found = await ZXingWASM.readBarcodes(pixels, { formats: ['QRCode'], tryHarder: true, maxNumberOfSymbols: 1 });
      return found.length > 0 && found[0].isValid ? found[0].text : null;
    }
    function copyIn(bytes) {
      const at = paper._malloc(bytes.length);
      paper.HEAPU8.set(bytes, at);
      return at;
    }
    function layOut({ cheque, modules, size, reference, keyId }) {
      const chequeAt = copyIn(cheque), modulesAt = copyIn(modules);
      const at = paper.ccall('cheque12_lay_out', 'number', ['number', 'number', 'number', 'string', 'string'],
                             [chequeAt, modulesAt, size, reference, keyId]);
      paper._free(chequeAt);
      paper._free(modulesAt);
      const count = paper.HEAPF64[(at >> 3) + 2];
      return paper.HEAPF64.slice(at >> 3, (at >> 3) + 3 + 6 * count);
    }
    // The photo checked as the snapshot tool checks it: the slip found, its code's area
    // straightened and read (else the whole photo, as natively), then the rest.
    async function check({ bitmap, reference }) {
      const readerStarted = startQrReader();
      const width = bitmap.width, height = bitmap.height;
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      bitmap.close();
      const rgba = context.getImageData(0, 0, width, height).data;
      const at = paper._malloc(width * height * 3);
      const rgb = paper.HEAPU8.subarray(at, at + width * height * 3);
      for (let i = 0, o = 0; i < rgba.length; i += 4, o += 3) {
        rgb[o] = rgba[i];
        rgb[o + 1] = rgba[i + 1];
        rgb[o + 2] = rgba[i + 2];
      }
      const started = performance.now();
      const found = paper._cheque12_find(at, width, height);
      paper._free(at);
      let status = 2, code = null, readingMilliseconds = 0;
      if (found) {
        await readerStarted;
        const reading = performance.now();
        const side = paper._cheque12_code_side(), from = paper._cheque12_code_area();
        const area = new Uint8ClampedArray(side * side * 4);
        for (let i = 0; i < side * side; ++i) {
          const level = paper.HEAPU8[from + i];
          area[4 * i] = area[4 * i + 1] = area[4 * i + 2] = level;
          area[4 * i + 3] = 255;
        }
        code = await readQrCode({ width: side, height: side, data: area });
        if (code === null) code = await readQrCode({ width, height, data: rgba });
        readingMilliseconds = performance.now() - reading;
        status = paper.ccall('cheque12_check', 'number', ['string', 'string', 'number', 'number'],
                             [reference, code || '', code === null ? 0 : 1, 1]);
      }
      const milliseconds = performance.now() - started;
      const line = paper.UTF8ToString(paper._cheque12_verdict_line());
      const printed = found && code !== null ? paper.UTF8ToString(paper._cheque12_printed_code()) : null;
      const w = paper._cheque12_difference_width(), h = paper._cheque12_difference_height();
      let difference = null;
      if (found && w > 0) {
        const from = paper._cheque12_difference_rgb();
        const pixels = new Uint8ClampedArray(w * h * 4);
        for (let i = 0, o = 0; o < pixels.length; i += 3, o += 4) {
          pixels[o] = paper.HEAPU8[from + i];
          pixels[o + 1] = paper.HEAPU8[from + i + 1];
          pixels[o + 2] = paper.HEAPU8[from + i + 2];
          pixels[o + 3] = 255;
        }
        difference = { width: w, height: h, pixels };
      }
      return { status, line, found: !!found, printed, difference, milliseconds, readingMilliseconds, width, height };
    }
  }

  function ask(message, transfer) {
    if (!worker) {
      const source = `(${workerMain.toString()})();`;
      worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      worker.onmessage = event => {
        const answer = pending.get(event.data.id);
        pending.delete(event.data.id);
        if (event.data.error) answer.reject(new Error(event.data.error));
        else answer.resolve(event.data);
      };
      const site = file => new URL(file, location.href).href;
      const started = send({ kind: 'start', script: site(cheque12Files.paperScript), wasm: site(cheque12Files.paperWasm),
                             qr: { script: site(cheque12Files.qrScript), wasm: site(cheque12Files.qrWasm) } });
      started.catch(() => { worker.terminate(); worker = null; }); // a later request tries again
      worker.started = started.catch(() => {
        throw new Error('The paper part of cheque12 could not be loaded from the site. ' +
                        'Reload the page to try again.');
      });
    }
    return worker.started.then(() => send(message, transfer));
  }

  function send(message, transfer = []) {
    const id = nextRequest++;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      worker.postMessage(Object.assign({ id }, message), transfer);
    });
  }

  // Said on the page's line of notes; '' hides it.
  function note(text, isError) {
    const line = element('paper-note');
    if (!line) return;
    line.textContent = text;
    line.hidden = !text;
    line.classList.toggle('paper-error', !!isError);
  }

  function announce(text) {
    const region = element('announcer');
    if (region) region.textContent = text;
  }

  // ---- Printing --------------------------------------------------------------------

  // The text of the printed code: the page's own address at this cheque, with the
  // signature the address came with when it is this cheque's; the reference alone when the
  // address cannot be a link (too long, not plain ASCII).
  function codeText(reference) {
    const base = location.href.replace(/#.*$/, '');
    const signed = opened.reference === reference && opened.keyId && opened.signature
        ? `~${opened.keyId}~${opened.signature}` : '';
    const linkable = base.length <= kLongestLinkBase && /^[\x21-\x7e]+$/.test(base) && !base.includes('#');
    return (linkable ? base + '#' : '') + reference + signed;
  }

  function qrModules(text) {
    const code = qrcode(0, 'Q'); // as the snapshot tool: a quarter of the code may be lost
    code.addData(text, 'Byte');
    code.make();
    const size = code.getModuleCount();
    const modules = new Uint8Array(size * size);
    for (let row = 0; row < size; ++row)
      for (let column = 0; column < size; ++column) modules[row * size + column] = code.isDark(row, column) ? 1 : 0;
    return { size, modules };
  }

  function chequeArea() {
    const context = cheque12Page.context;
    const rgba = context.getImageData(kChequeArea.left, kChequeArea.top, kChequeArea.width, kChequeArea.height);
    const rgb = new Uint8Array(kChequeArea.width * kChequeArea.height * 3);
    for (let i = 0, o = 0; o < rgb.length; i += 4, o += 3) {
      rgb[o] = rgba.data[i];
      rgb[o + 1] = rgba.data[i + 1];
      rgb[o + 2] = rgba.data[i + 2];
    }
    return { rgb, rgba };
  }

  const svgNamespace = 'http://www.w3.org/2000/svg';
  function svgElement(name, attributes) {
    const e = document.createElementNS(svgNamespace, name);
    // (No destructuring in a for-of: Emscripten's optimiser drops it.)
    for (const key of Object.keys(attributes)) e.setAttribute(key, attributes[key]);
    return e;
  }

  // The printed slip as one SVG in millimetres: the cheque area as an image of its own
  // pixels, drawn without smoothing, and every other rectangle (marks, code, text) in paths
  // of one colour each, as the snapshot tool's PDF draws them.
  function slipPicture(figures, cheque) {
    const count = figures[2];
    let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
    const paths = new Map();
    for (let r = 0; r < count; ++r) {
      const [l, t, rr, b, colour, part] = figures.subarray(3 + 6 * r, 9 + 6 * r);
      left = Math.min(left, l), top = Math.min(top, t), right = Math.max(right, rr), bottom = Math.max(bottom, b);
      if (part === kPicturePart) continue; // drawn as one image
      const fill = '#' + colour.toString(16).padStart(6, '0');
      paths.set(fill, (paths.get(fill) || '') + `M${l} ${t}H${rr}V${b}H${l}Z`);
    }
    const width = right - left, height = bottom - top;
    const svg = svgElement('svg', { viewBox: `${left} ${top} ${width} ${height}`,
                                    width: `${width}mm`, height: `${height}mm` });
    const canvas = document.createElement('canvas');
    canvas.width = kChequeArea.width;
    canvas.height = kChequeArea.height;
    canvas.getContext('2d').putImageData(cheque.rgba, 0, 0);
    svg.appendChild(svgElement('image', { x: 0, y: 0, width: kChequeWidthMm, height: kChequeArea.height * kMmPerPixel,
                                          preserveAspectRatio: 'none', href: canvas.toDataURL('image/png'),
                                          style: 'image-rendering: pixelated' }));
    paths.forEach((d, fill) => svg.appendChild(svgElement('path', { d, fill })));
    // The slip where the snapshot tool's page has it: the cheque centred across, its top
    // edge kChequeTopOnPageMm down.
    svg.style.left = `calc(50% + ${left - kChequeWidthMm / 2}mm)`;
    svg.style.top = `${kChequeTopOnPageMm + top}mm`;
    return svg;
  }

  // Lays out the cheque on the screen for printing; resolves to the code's text.
  async function preparePrint() {
    if (!finished) throw new Error('Wait for the pattern to be finished: then the cheque can be printed.');
    const reference = finished;
    const text = codeText(reference);
    const { size, modules } = qrModules(text);
    const cheque = chequeArea();
    const keyId = text.endsWith(opened.signature) && opened.signature ? opened.keyId : '';
    const { figures } = await ask({ kind: 'layOut', cheque: cheque.rgb, modules, size, reference, keyId });
    if (finished !== reference) throw new Error('A new cheque was begun: print it once its pattern is finished.');
    const slip = element('print-slip');
    slip.textContent = '';
    slip.appendChild(slipPicture(figures, cheque));
    slip.dataset.reference = reference;
    return text;
  }

  function print() {
    note('Preparing the cheque for printing…');
    preparePrint().then(() => {
      note('');
      window.print();
    }, error => note(error.message, true));
  }

  // ---- Checking a photo ------------------------------------------------------------

  let checking = false;
  let lastVerdict = null; // for the tests: { status, line, words, signature, milliseconds, ... }

  // The photo's size without decoding its pixels: the browser reads it from the file's
  // header while loading it into an image.
  function pictureSize(file) {
    return new Promise((resolve, reject) => {
      const url = URL.createObjectURL(file);
      const image = new Image();
      image.onload = () => { URL.revokeObjectURL(url); resolve({ width: image.naturalWidth, height: image.naturalHeight }); };
      image.onerror = () => { URL.revokeObjectURL(url); reject(new Error('not a picture')); };
      image.src = url;
    });
  }

  async function decodePhoto(file) {
    let size;
    try {
      size = await pictureSize(file);
    } catch (e) {
      throw new Error(`“${file.name}” is not a picture this browser can read: take a photo as JPEG or PNG and try again.`);
    }
    const pixels = size.width * size.height;
    if (pixels > kLargestPixels)
      throw new Error(`“${file.name}” is ${(pixels / 1e6).toFixed(0)} megapixels: the largest photo checked is ` +
                      `${kLargestPixels / 1e6} megapixels. Take a smaller one.`);
    const scale = pixels > kScaledToPixels ? Math.sqrt(kScaledToPixels / pixels) : 1;
    try {
      return scale < 1
          ? await createImageBitmap(file, { resizeWidth: Math.floor(size.width * scale),
                                            resizeHeight: Math.floor(size.height * scale), resizeQuality: 'high' })
          : await createImageBitmap(file);
    } catch (e) {
      throw new Error(`“${file.name}” could not be decoded by this browser (${e.message || e}).`);
    }
  }

  // The trusted keys: keys.txt beside the page, lines "cheque12-public-key KEYID KEY" as
  // `cheque12-snapshot --new-key` writes them. None when the site has no such file.
  function fromBase64url(text) {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, c => c.charCodeAt(0));
  }
  function toBase64url(bytes) {
    return btoa(String.fromCharCode(...bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  async function trustedKeys() {
    let text = '';
    try {
      const response = await fetch('keys.txt', { cache: 'no-store' });
      if (response.ok) text = await response.text();
    } catch (e) { /* offline: no keys */ }
    const keys = new Map();
    for (const line of text.split('\n')) {
      const [kind, keyId, key] = line.trim().split(/\s+/);
      if (kind !== 'cheque12-public-key' || !key) continue;
      try {
        const bytes = fromBase64url(key);
        const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        if (bytes.length === 32 && toBase64url(hash.subarray(0, 6)) === keyId) keys.set(keyId, bytes);
        else console.log(`keys.txt: the key ${keyId} is not the key its id names, and is left out`);
      } catch (e) {
        console.log(`keys.txt: a line that is no public key is left out: ${line}`);
      }
    }
    return keys;
  }

  // Whether `signature` (base64url) is `key`'s over `reference`, or null where this browser
  // cannot tell (no Ed25519 in its WebCrypto). An address's signature that is no base64url
  // matches nothing.
  async function verifies(key, signature, reference) {
    let imported, bytes;
    try {
      imported = await crypto.subtle.importKey('raw', key, { name: 'Ed25519' }, false, ['verify']);
    } catch (e) {
      return null;
    }
    try {
      bytes = fromBase64url(signature);
    } catch (e) {
      return false;
    }
    const message = new TextEncoder().encode('cheque12 ' + reference);
    return bytes.length === 64 && crypto.subtle.verify({ name: 'Ed25519' }, imported, bytes, message);
  }

  // The signature's part in the verdict, as the snapshot tool judges it with --trust (the
  // keys of keys.txt; none: without --trust) and --ref (the address the page was opened at,
  // REF or REF~KEYID~SIGNATURE, if it named a cheque): the code printed on the photo counts
  // where it was read (`printed`: REF or REF~KEYID~SIGNATURE, "!WHY" where it is no cheque's
  // code, null where unreadable), else the address's. Returns { status, line } that stand
  // instead of the check's, or the `ending` of a genuine line; and `about`, the signature in
  // plain words.
  async function judgeSignature(keys, printed) {
    const trusting = keys.size > 0;
    const given = opened.reference ? opened : null;
    let code = null;
    if (printed !== null) {
      if (printed.startsWith('!')) {
        return trusting ? { status: 1, line: `altered: the printed code does not read as a cheque's (${printed.slice(1)})`,
                            about: 'The QR code in the photo is not a signed cheque’s code.' } : {};
      }
      const [printedReference, keyId = '', signature = ''] = printed.split('~');
      code = { reference: printedReference, keyId, signature };
      if (given && code.reference !== given.reference) return {}; // the check says which cheque the print claims
      if (given && given.signature && (given.keyId !== code.keyId || given.signature !== code.signature)) {
        return { status: 1, line: "altered: the printed code's signature is not the one given",
                 about: 'The QR code in the photo is not signed as the one this page was opened at.' };
      }
    }
    code = code || given || { signature: '' };
    if (!trusting) {
      if (!code.signature) return { ending: '' };
      return { ending: ` signed by ${code.keyId} (not checked)`,
               about: `Signed by ${code.keyId}: signature not checked here (no keys.txt with trusted keys beside this page).` };
    }
    if (!code.signature && printed === null) {
      return { status: 2, line: 'cannot check: the QR code cannot be read; give --ref REF~KEYID~SIGNATURE',
               about: 'This site trusts only signed cheques, and the signature is in the code.' };
    }
    if (!code.signature) {
      return { status: 2, line: 'cannot check: not signed',
               about: 'The printed code is not signed, and this site trusts only signed cheques.' };
    }
    if (!keys.has(code.keyId)) {
      return { status: 1, line: `altered: the signature is by ${code.keyId}, a key not trusted`,
               about: `The signature is by ${code.keyId}, a key this site does not trust.` };
    }
    const good = await verifies(keys.get(code.keyId), code.signature, code.reference);
    if (good === null) {
      return { ending: ` signed by ${code.keyId} (not checked)`,
               about: `Signed by ${code.keyId}: signature not checked here (this browser cannot check Ed25519 signatures).` };
    }
    if (!good) {
      return { status: 1, line: 'altered: the signature does not match',
               about: 'The signature does not match: the printed code was altered.' };
    }
    return { ending: ` signed by ${code.keyId}`, about: `Signed by ${code.keyId}, a key this site trusts.` };
  }

  // The verdict in plain words, from the checker's line and what the signature and the
  // photo's code say.
  function plainWords(status, line, about, codeRead) {
    const rest = line.replace(/^[a-z ]+: /, '');
    let words;
    if (status === 0) {
      const [cheque, how] = rest.split(' (');
      words = `Genuine: this photo shows ${cheque}, as this page draws it, with nothing changed` +
              (how ? ` (${how.replace(/\) signed by .*$/, ')')}` : '') + '.';
    } else if (status === 1 && !rest.includes(' - ')) {
      words = `Altered: ${rest}.`; // the code, not the face
    } else if (status === 1) {
      const [regions, cheque] = rest.split(' - ');
      words = `Altered: ${regions} ${regions.includes(', ') ? 'differ' : 'differs'} from ${cheque || 'this cheque'}` +
              ' as this page draws it. The picture below outlines where.';
    } else {
      // The command line's "give --ref" is, on the page, the cheque's own address.
      const why = rest.replace(/; give --ref( REF~KEYID~SIGNATURE)?$/, ': open the address in the cheque’s QR code, then try again');
      words = `Cannot check this photo: ${why}. Nothing on it was judged, so it is not called genuine.`;
    }
    const against = codeRead ? '' : 'The photo’s QR code could not be read: the photo was checked against the ' +
                                    'cheque this page’s address names.';
    return [words, about, status === 2 ? '' : against].filter(Boolean).join(' ');
  }

  // The difference picture as an image of its own (the page's one canvas is the program's).
  async function showDifference(difference) {
    const image = element('photo-difference');
    if (!difference) {
      image.hidden = true;
      return;
    }
    const canvas = document.createElement('canvas');
    canvas.width = difference.width;
    canvas.height = difference.height;
    canvas.getContext('2d').putImageData(new ImageData(difference.pixels, difference.width, difference.height), 0, 0);
    image.src = canvas.toDataURL('image/png');
    await image.decode();
    image.hidden = false;
  }

  async function showVerdict(status, line, words, difference) {
    const panel = element('photo-check');
    panel.dataset.status = String(status);
    element('photo-verdict').textContent = words;
    element('photo-line').textContent = line;
    await showDifference(difference);
    panel.hidden = false;
    element('photo-back').focus({ preventScroll: true });
    announce(words);
  }

  async function checkPhoto(file) {
    if (checking) return;
    // The cheque the address the page was opened at names, as --ref; else the photo's code
    // names it.
    const reference = opened.reference || '';
    checking = true;
    const started = performance.now();
    try {
      note('Reading the photo…');
      const bitmap = await decodePhoto(file);
      note(`Checking the photo (${bitmap.width} × ${bitmap.height})` + (reference ? ` against cheque ${reference}…` : '…'));
      const keys = trustedKeys(); // while the photo is checked
      const result = await ask({ kind: 'check', bitmap, reference }, [bitmap]);
      // Where the slip is found, its code is judged before the face, as natively.
      const signature = result.found ? await judgeSignature(await keys, result.printed) : {};
      const status = signature.status !== undefined ? signature.status : result.status;
      const line = signature.status !== undefined ? signature.line
                                                   : result.line + (status === 0 ? signature.ending : '');
      const words = plainWords(status, line, signature.about, !result.found || result.printed !== null);
      const difference = signature.status !== undefined ? null : result.difference;
      if (status === 2) { // said, and the cheque stays on the screen
        note(words, true);
        announce(words);
      } else {
        note('');
        await showVerdict(status, line, words, difference);
      }
      lastVerdict = { status, line, words, printed: result.printed, checkerMilliseconds: result.milliseconds,
                      readingMilliseconds: result.readingMilliseconds,
                      milliseconds: performance.now() - started, width: result.width, height: result.height };
    } catch (error) {
      note(error.message, true);
    } finally {
      checking = false;
    }
  }

  function backToCheque() {
    element('photo-check').hidden = true;
    element('check-photo').focus({ preventScroll: true });
  }

  function pageReady() {
    const input = element('photo'), printButton = element('print');
    if (!input || !printButton) return;
    printButton.addEventListener('click', print);
    element('check-photo').addEventListener('click', () => input.click());
    input.addEventListener('change', () => {
      const file = input.files[0];
      input.value = ''; // the same file chosen again is checked again
      if (file) checkPhoto(file);
    });
    // No photo: the camera refused or the chooser closed. Nothing else changes.
    input.addEventListener('cancel', () => note('No photo was taken or chosen (a camera may need this site’s ' +
                                                'permission in the browser’s settings).', true));
    element('photo-back').addEventListener('click', backToCheque);
    window.addEventListener('dragover', event => {
      if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) event.preventDefault();
    });
    window.addEventListener('drop', event => {
      const file = event.dataTransfer && event.dataTransfer.files[0];
      if (!file) return;
      event.preventDefault();
      checkPhoto(file);
    });
    window.addEventListener('cheque12:begun', () => {
      finished = null;
      printButton.disabled = true;
      element('print-slip').textContent = '';
    });
    window.addEventListener('cheque12:finished', event => {
      finished = event.detail.reference;
      printButton.disabled = false;
    });
  }
  if (document.readyState === 'loading') window.addEventListener('DOMContentLoaded', pageReady);
  else pageReady();

  return {
    preparePrint,
    checkPhoto,
    get lastVerdict() { return lastVerdict; },
    get opened() { return opened; },
  };
})();
