// cheque12's page: advances the program on a timer and shows its picture on the canvas,
// turns keydown events, taps and its buttons into the program's keys, plays the beep
// through WebAudio, names the cheque in the address and to screen readers, and tells the
// user how things stand. The program (web_device.cpp, web_main.cpp) calls the functions
// of cheque12Page while it steps.
var cheque12Page = (function () {
  'use strict';

  const kWidth = 640, kHeight = 480;
  const kReturn = 13;

  // From the program as it starts (configure): the keys that have no character, by
  // KeyboardEvent.key, the type-ahead limit and the beep's tone.
  let settings = null;

  // The program's key for a keydown (its code page 437 byte, or 256 plus its scan code),
  // or null if the program does not take the key: then the browser has it. Keys held
  // with Ctrl, Alt or Meta are the browser's (reload, close, back, its menus), except
  // characters typed with AltGr; so is Tab, which moves between the page's buttons.
  // Keypad keys with Num Lock off arrive as Home, ArrowUp and so on, and with it on as
  // digits.
  function keyCode(event) {
    if (event.isComposing || !settings) return null;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (!altGraph && (event.ctrlKey || event.altKey || event.metaKey)) return null;
    if (Object.prototype.hasOwnProperty.call(settings.namedKeys, event.key))
      return settings.namedKeys[event.key];
    const characters = Array.from(event.key);
    if (characters.length !== 1) return null; // Shift, Dead, Unidentified, ...
    const byte = Module._cheque12_cp437(characters[0].codePointAt(0));
    return byte >= 0 ? byte : null;
  }

  let canvas = null, surface = null, context = null;
  let image = null; // the program's picture as the canvas's pixels, in the program's memory
  let keys = [];
  let takingKeys = false; // from the program's start to its end
  let audio = null;
  let beepEnds = 0;
  let firstFrameAt = null, firstChequeAt = null;
  // What the page says of the program: 'starting', 'drawing', 'waiting' (for a key after
  // a pattern), 'contact' (the contact screen), 'ended'; and the cheque on the screen.
  let phase = 'starting', cheque = null, contactText = null;
  // Counted for the tests: frames that drew, picture pixels sent, the program's steps, and
  // the pattern passes drawn so far.
  const counts = { frames: 0, pixels: 0, wakeUps: 0, passes: 0 };

  function element(id) { return document.getElementById(id); }

  function show(id, text) {
    const e = element(id);
    if (!e) return;
    if (text !== undefined) e.textContent = text;
    e.hidden = false;
  }

  // The picture as large as the stage has room for, never cropped. Where a whole number
  // of device pixels per picture pixel fills three quarters of the room's width or height,
  // the largest such number: every picture pixel the same size. Otherwise it fills the
  // room, as evenly as the browser scales. Placed on whole device pixels, by a transform:
  // sizes in CSS pixels are rounded to 1/64, which at ratios such as 2.625 misses whole
  // device pixels.
  function fitCanvas() {
    const stage = element('stage'), canvas = element('screen');
    if (!canvas || !stage) return;
    const ratio = window.devicePixelRatio || 1;
    const room = stage.getBoundingClientRect();
    // The whole device pixels inside the room, which the browser may place between them
    // (within a hundredth of one is on it).
    const roomLeft = Math.ceil(room.left * ratio - 0.01), roomTop = Math.ceil(room.top * ratio - 0.01);
    const roomWidth = Math.floor(room.right * ratio + 0.01) - roomLeft;
    const roomHeight = Math.floor(room.bottom * ratio + 0.01) - roomTop;
    const whole = Math.floor(Math.min(roomWidth / kWidth, roomHeight / kHeight));
    const scale = whole >= 1 && (whole * kWidth >= 0.75 * roomWidth || whole * kHeight >= 0.75 * roomHeight)
        ? whole : Math.min(roomWidth / kWidth, roomHeight / kHeight);
    const left = (roomLeft + Math.round((roomWidth - kWidth * scale) / 2)) / ratio - room.left;
    const top = (roomTop + Math.round((roomHeight - kHeight * scale) / 2)) / ratio - room.top;
    canvas.style.transform = `translate(${left}px, ${top}px) scale(${scale / ratio})`;
    stage.style.setProperty('--picture-top', top + 'px'); // where notes go
    stage.style.setProperty('--picture-width', kWidth * scale / ratio + 'px');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      const stage = element('stage');
      if (stage && stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    }
  }

  // Browsers let sound start only after a user gesture; the first key, click or tap
  // allows it. Between beeps the sound output is suspended: a running one keeps a thread
  // of the page and one of the browser busy, many times a second.
  let soundAllowed = false;
  function startSound() {
    if (soundAllowed) return;
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        audio = new Context();
      } catch (e) {
        return;
      }
    }
    audio.resume().then(() => {
      if (soundAllowed) return;
      soundAllowed = true;
      element('sound-note').hidden = true;
      if (audio.currentTime >= beepEnds) audio.suspend().catch(() => {});
    }, () => {});
  }

  // Raised-cosine edges, as the desktop's tone has.
  function edgeCurve(rising) {
    const curve = new Float32Array(64);
    for (let i = 0; i < curve.length; ++i) {
      const t = i / (curve.length - 1);
      curve[i] = settings.beepVolume * (0.5 - 0.5 * Math.cos(Math.PI * (rising ? t : 1 - t)));
    }
    return curve;
  }

  function playBeep() {
    const start = audio.currentTime;
    if (start < beepEnds) return; // a beep still sounding is enough
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    const beepSeconds = settings.beepSeconds, edgeSeconds = settings.beepEdgeSeconds;
    tone.frequency.value = settings.beepHertz;
    gain.gain.value = 0;
    gain.gain.setValueCurveAtTime(edgeCurve(true), start, edgeSeconds);
    gain.gain.setValueCurveAtTime(edgeCurve(false), start + beepSeconds - edgeSeconds, edgeSeconds);
    tone.connect(gain);
    gain.connect(audio.destination);
    tone.onended = () => {
      if (audio.currentTime >= beepEnds) audio.suspend().catch(() => {});
    };
    tone.start(start);
    tone.stop(start + beepSeconds);
    beepEnds = start + beepSeconds;
  }

  // The program's timer. Each call advances the program to the page's time and shows what
  // it drew. It comes back when the next pass is due (a display refresh at the soonest),
  // when a key comes while the program waits for one, and never while the page is hidden:
  // then it rests until the page is shown again. A timer, not an animation frame: the
  // canvas is shown by the compositor on its own, and the page needs no frame of its own,
  // no restyle, paint or commit, for a new picture.
  const kWaitsForKey = -1;
  let timer = null, waitsForKey = false, restingHidden = false;
  function advance() {
    timer = null;
    ++counts.wakeUps;
    const wait = Module._cheque12_advance(performance.now());
    counts.passes = Module._cheque12_passes();
    waitsForKey = wait === kWaitsForKey;
    if (wait >= 0) advanceIn(wait);
    else if (waitsForKey && keys.length > 0) advanceIn(0); // typed ahead
  }
  // At once is a message to the page itself: a timer called again at once waits 4 ms.
  const atOnce = new MessageChannel();
  atOnce.port1.onmessage = advance;
  function advanceIn(milliseconds) {
    if (timer !== null) return;
    if (document.hidden) {
      restingHidden = true;
      return;
    }
    if (milliseconds > 0) {
      timer = setTimeout(advance, milliseconds);
    } else {
      timer = 'at once';
      atOnce.port2.postMessage(null);
    }
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden || !restingHidden) return;
    restingHidden = false;
    advanceIn(0);
  });

  function typeKey(code) {
    if (!takingKeys) return;
    if (keys.length < settings.typeAheadLimit) keys.push(code);
    if (waitsForKey) advanceIn(0);
  }

  function onKeyDown(event) {
    startSound();
    if (event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    // Return and Space on a focused button press the button.
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
    if (!takingKeys) return;
    const code = keyCode(event);
    if (code === null) return;
    event.preventDefault(); // no scrolling, no browser action for the program's keys
    typeKey(code);
  }

  // A tap or click on the picture, once a pattern is finished, is Return.
  function onPictureClick() {
    startSound();
    if (phase === 'waiting' || phase === 'contact') typeKey(kReturn);
  }

  // Sends the box of the picture that changed to the canvas, straight from the program's
  // memory (`words`: 640 x 480 pixels as the canvas's bytes, red, green, blue, alpha).
  function draw(words, x, y, width, height) {
    if (!context) return;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== words)
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, words, kWidth * kHeight * 4), kWidth, kHeight);
    context.putImageData(image, 0, 0, x, y, width, height);
    ++counts.frames;
    counts.pixels += width * height;
    if (firstFrameAt === null) {
      firstFrameAt = performance.now();
      element('status').hidden = true;
    }
  }

  function announce(text) {
    const region = element('announcer');
    if (region) region.textContent = text;
  }

  // The canvas's label: what the picture shows now.
  function describe() {
    let text;
    if (phase === 'starting' || !cheque) {
      text = 'cheque12 is starting';
    } else {
      const about = `A cheque to ${cheque.payee} for ${cheque.amountInWords}, ${cheque.amountInFigures}, ` +
                    `dated ${cheque.date}, with its fingerprint pattern`;
      text = phase === 'drawing' ? about + ' being drawn.'
           : phase === 'contact' ? `The contact screen: ${contactText} A key or a tap brings a new cheque.`
           : about + ' finished. The program waits for a key or a tap.';
    }
    if (canvas) canvas.setAttribute('aria-label', text);
  }

  function failed(what) {
    takingKeys = false;
    show('failure', what);
    show('ended');
    show('ended-text', 'The program has stopped.');
  }

  // The program's wasm, fetched and started here so that a missing or damaged file is said
  // in plain words.
  function startProgram(imports, receive) {
    if (cheque12Start.refused) return {};
    const file = cheque12Files.wasm;
    fetch(file).catch(() => {
      throw new Error(`cheque12 cannot start: its file ${file} could not be fetched (the network or the site is down).`);
    }).then(response => {
      if (!response.ok)
        throw new Error(`cheque12 cannot start: its file ${file} is missing from the site (${response.status} ${response.statusText}).`);
      return response.arrayBuffer();
    }).then(bytes => WebAssembly.instantiate(bytes, imports).catch(() => {
      throw new Error(`cheque12 cannot start: its file ${file} is damaged or incomplete.`);
    })).then(result => {
      cheque12Start.started();
      receive(result.instance, result.module);
    }, error => {
      cheque12Start.cannotStart(error.message, cheque12Start.reload);
    });
    return {};
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('pointerdown', startSound);
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  function pageReady() {
    fitCanvas();
    if (window.ResizeObserver) new ResizeObserver(fitCanvas).observe(element('stage'));
    const button = element('fullscreen');
    button.addEventListener('click', () => { toggleFullscreen(); button.blur(); });
    // A new start begins a new run, not the cheque the address names by now.
    element('restart').addEventListener('click', () => {
      history.replaceState(null, '', location.pathname + location.search);
      location.reload();
    });
    element('screen').addEventListener('click', onPictureClick);
    for (const key of document.querySelectorAll('#keys button')) {
      key.addEventListener('click', event => {
        startSound();
        typeKey(Number(key.dataset.key));
        // Clicked or tapped: the keyboard's Space and Return go to the program again.
        if (event.detail > 0) key.blur();
      });
    }
    element('share').addEventListener('click', event => {
      shareAddress();
      if (event.detail > 0) event.currentTarget.blur(); // Return goes to the program again
    });
    // The service worker keeps the page for use offline (sw.js, made by the build).
    if (navigator.serviceWorker && /^https?:$/.test(location.protocol))
      navigator.serviceWorker.register('sw.js').catch(error => console.log('No offline use: ' + error));
  }
  // The script loads asynchronously: the page may or may not be parsed by now.
  if (document.readyState === 'loading') window.addEventListener('DOMContentLoaded', pageReady);
  else pageReady();

  // A note over the picture that fades after `seconds`. Its `kind` lets what makes it
  // untrue take it away early.
  const kNoticeFadeMilliseconds = 1000; // as the page's style fades it
  let noticeKind = null, noticeTimers = [];
  function showNotice(text, kind, seconds) {
    const note = element('notice');
    noticeTimers.forEach(clearTimeout);
    note.textContent = text;
    note.classList.remove('fading');
    note.hidden = false;
    noticeKind = kind;
    noticeTimers = [setTimeout(() => note.classList.add('fading'), seconds * 1000),
                    setTimeout(() => hideNotice(kind), seconds * 1000 + kNoticeFadeMilliseconds)];
  }
  function hideNotice(kind) {
    if (noticeKind !== kind) return;
    noticeTimers.forEach(clearTimeout);
    element('notice').hidden = true;
    noticeKind = null;
  }

  function sayReferenceRefused(reference, reason, then) {
    showNotice(`The address names no cheque that can be drawn again (“${reference}”: ${reason}). ${then}`,
               'reference', 8);
  }

  // The text after '#' in the address, decoded; as it stands where it has a broken %
  // escape, which names no cheque then.
  function addressText() {
    const text = location.hash.replace(/^#/, '');
    try {
      return decodeURIComponent(text);
    } catch (e) {
      return text;
    }
  }

  // The address changed in the open tab (a link followed, an address typed, Back): the
  // cheque it names is drawn, as on opening, by starting the page over at it. While the
  // program runs, one that cannot be drawn is said instead, and the address names the
  // cheque it named before; once it has ended, the new start says it.
  let addressRead = false; // by the program, as it starts
  let named = null; // the reference the page put in the address last
  function onAddressChange() {
    const text = addressText();
    if (!addressRead || text === '' || text === named || (cheque && text === cheque.reference)) return;
    const problem = phase === 'ended' ? '' : UTF8ToString(Module._cheque12_address_problem());
    if (!problem) {
      location.reload();
      return;
    }
    sayReferenceRefused(text, problem, 'The page goes on as it was.');
    history.replaceState(null, '', location.pathname + location.search + (named ? '#' + named : ''));
  }
  window.addEventListener('hashchange', onAddressChange);

  function shareAddress() {
    const address = location.href;
    const said = text => showNotice(text, 'link', 4);
    if (navigator.share) {
      navigator.share({ title: document.title, url: address }).catch(() => {});
    } else if (navigator.clipboard) {
      navigator.clipboard.writeText(address).then(() => said('Link copied: ' + address),
                                                  () => said('Link: ' + address));
    } else {
      said('Link: ' + address);
    }
  }

  Module.print = text => console.log(text);
  Module.printErr = text => console.error(text);
  Module.instantiateWasm = startProgram;
  Module.onAbort = () => {
    if (!cheque12Start.refused) failed('The program stopped unexpectedly. Reload the page to start it again.');
  };
  Module.onRuntimeInitialized = () => {
    takingKeys = true;
    advanceIn(0); // once main has made the program
  };

  return {
    keyCode: keyCode,
    counts: counts,
    get firstFrameAt() { return firstFrameAt; },
    get firstChequeAt() { return firstChequeAt; },
    get phase() { return phase; },
    get context() { return context; }, // for the tests, which read the picture back

    // The program's side of the keys and the beep, once, before anything else.
    configure(namedKeys, typeAheadLimit, beepSeconds, beepHertz, beepVolume, beepEdgeSeconds) {
      const named = {};
      for (const entry of namedKeys.split(' ')) {
        const [name, code] = entry.split('=');
        named[name] = Number(code);
      }
      settings = { namedKeys: named, typeAheadLimit, beepSeconds, beepHertz, beepVolume, beepEdgeSeconds };
    },

    // The cheque named in the address (after '#'), '' for none.
    addressReference() {
      addressRead = true;
      return addressText();
    },

    // The address named a cheque that cannot be drawn: the page says why and the program
    // draws new cheques instead.
    refuseReference(reference, reason) {
      sayReferenceRefused(reference, reason, 'Here are new cheques instead.');
      history.replaceState(null, '', location.pathname + location.search);
    },

    isMonochrome() { return window.screen.colorDepth > 0 && window.screen.colorDepth < 4; },

    openDisplay() {
      canvas = element('screen');
      // Drawn through an OffscreenCanvas where there is one: its pictures go to the display
      // compositor directly, with no restyle, paint or commit of the page for each.
      if (!surface) surface = canvas.transferControlToOffscreen ? canvas.transferControlToOffscreen() : canvas;
      context = surface.getContext('2d', { alpha: false });
      if (!context) return false;
      fitCanvas();
      return true;
    },

    // What changed in the picture: the box (x, y, width, height) of `words` to send.
    present: draw,

    // The oldest waiting key as one number: its byte, or 256 plus its scan code; -1 for none.
    takeKey() {
      if (keys.length === 0) return -1;
      return keys.shift();
    },

    // A new cheque is on the screen and its pattern is about to be drawn.
    chequeBegun(details) {
      if (firstChequeAt === null) firstChequeAt = performance.now();
      cheque = details;
      phase = 'drawing';
      hideNotice('link'); // it named the cheque before
      describe();
      announce(`New cheque: pay ${details.payee}, ${details.amountInWords}, ${details.amountInFigures}, ` +
               `dated ${details.date}. Drawing its pattern.`);
    },

    // The contact screen is drawn and waits for its key: its text, a line a row.
    contactShown(text) {
      phase = 'contact';
      contactText = text.trim().replace(/\s*\n\s*/g, ' ');
      describe();
      announce(contactText);
    },

    // The pattern is finished: the address names its cheque, and the beep sounds.
    beep() {
      phase = 'waiting';
      describe();
      announce('The pattern is finished. Return or a tap brings another cheque, Space the contact details, Esc ends.');
      if (cheque) {
        named = cheque.reference;
        history.replaceState(null, '', '#' + named);
        element('share').disabled = false;
      }
      if (soundAllowed) audio.resume().then(playBeep, () => {}); // silent until the first gesture
    },

    writeTerminal(text, isError) {
      (isError ? console.error : console.log)(text.replace(/\n$/, ''));
      const box = element(isError ? 'failure' : 'terminal');
      if (!box) return;
      box.textContent += text;
      box.hidden = false;
    },

    stopKeys() {
      takingKeys = false;
      keys = [];
    },

    ended(status) {
      takingKeys = false;
      phase = 'ended';
      hideNotice('link');
      for (const key of document.querySelectorAll('#keys button')) key.disabled = true;
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      show('ended-text', status === 0 ? 'The program has ended.'
                                      : 'The program has ended after a failure (exit status ' + status + ').');
      show('ended');
      if (canvas) canvas.setAttribute('aria-label', 'The program has ended.');
      announce('The program has ended.');
      document.title = 'cheque12 (ended)';
    },
  };
})();
