// cheque12's page: shows the program's picture on the canvas, turns keydown events into
// the program's keys, plays the beep through WebAudio and tells the user how things
// stand. The program (web_device.cpp) calls the functions of cheque12Page; it runs
// suspended in between, and all of this happens then.
var cheque12Page = (function () {
  'use strict';

  const kWidth = 640, kHeight = 480, kAttributes = 16;
  const kQueueLimit = 15; // type-ahead, as a PC keyboard buffer holds
  const kBeepSeconds = 0.2, kBeepHertz = 800, kVolume = 0.25, kEdgeSeconds = 0.02;

  // The key texts of keys without a character (by KeyboardEvent.key): one code page 437
  // byte, or a zero byte and the PC keyboard's scan code. Keypad keys with Num Lock off
  // arrive as Home, ArrowUp and so on, and with it on as digits.
  const kNamedKeys = {
    Escape: [27], Enter: [13], Backspace: [8], Tab: [9],
    F1: [0, 59], F2: [0, 60], F3: [0, 61], F4: [0, 62], F5: [0, 63],
    F6: [0, 64], F7: [0, 65], F8: [0, 66], F9: [0, 67], F10: [0, 68],
    F11: [0, 133], F12: [0, 134],
    Home: [0, 71], ArrowUp: [0, 72], PageUp: [0, 73], ArrowLeft: [0, 75],
    ArrowRight: [0, 77], End: [0, 79], ArrowDown: [0, 80], PageDown: [0, 81],
    Insert: [0, 82], Delete: [0, 83],
  };

  // The key text the program gets for a keydown, or null if the program does not take
  // the key: then the browser has it. Keys held with Ctrl, Alt or Meta are the browser's
  // (reload, close, back, its menus), except characters typed with AltGr. `cp437` gives
  // a code point's code page 437 byte, or -1.
  function keyText(event, cp437) {
    if (event.isComposing) return null;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (!altGraph && (event.ctrlKey || event.altKey || event.metaKey)) return null;
    if (Object.prototype.hasOwnProperty.call(kNamedKeys, event.key))
      return kNamedKeys[event.key].slice();
    const characters = Array.from(event.key);
    if (characters.length !== 1) return null; // Shift, Dead, Unidentified, ...
    const byte = cp437(characters[0].codePointAt(0));
    return byte >= 0 ? [byte] : null;
  }

  let canvas = null, context = null, image = null, imageWords = null;
  // What the canvas shows: its attributes, and the colours they were drawn in (null: none
  // yet), so a frame converts and sends only the rectangle that changed.
  const shownPixels = new Uint8Array(kWidth * kHeight);
  let shownColours = null;
  let picture = null; // the latest presented: addresses in the program's memory, version
  let shownVersion = -1;
  let frameRequested = false;
  let keys = [];
  let keyWaiter = null; // resolves the program's rest when a key comes
  let takingKeys = false; // from the program's start to its end
  let audio = null;
  let beepEnds = 0;
  let firstFrameAt = null;

  function element(id) { return document.getElementById(id); }

  function show(id, text) {
    const e = element(id);
    if (!e) return;
    if (text !== undefined) e.textContent = text;
    e.hidden = false;
  }

  // The largest whole scale of device pixels that fits the stage, centred by its layout.
  function fitCanvas() {
    const stage = element('stage'), canvas = element('screen');
    if (!canvas || !stage) return;
    const ratio = window.devicePixelRatio || 1;
    const scale = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / kWidth,
                                                  stage.clientHeight * ratio / kHeight)));
    canvas.style.width = (kWidth * scale / ratio) + 'px';
    canvas.style.height = (kHeight * scale / ratio) + 'px';
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      const stage = element('stage');
      if (stage && stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    }
  }

  // Browsers let sound start only after a user gesture; the first key or click starts it.
  function startSound() {
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        audio = new Context();
      } catch (e) {
        return;
      }
      audio.onstatechange = soundStateChanged;
    }
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    soundStateChanged();
  }

  function soundStateChanged() {
    const note = element('sound-note');
    if (note && audio && audio.state === 'running') note.hidden = true;
  }

  // Raised-cosine edges, as the desktop's tone has.
  function edgeCurve(rising) {
    const curve = new Float32Array(64);
    for (let i = 0; i < curve.length; ++i) {
      const t = i / (curve.length - 1);
      curve[i] = kVolume * (0.5 - 0.5 * Math.cos(Math.PI * (rising ? t : 1 - t)));
    }
    return curve;
  }

  function onKeyDown(event) {
    startSound();
    if (event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (!takingKeys) return;
    const text = keyText(event, codePoint => Module._cheque12_cp437(codePoint));
    if (!text) return;
    event.preventDefault(); // no scrolling, no browser action for the program's keys
    if (keys.length < kQueueLimit) keys.push(text);
    if (keyWaiter) keyWaiter();
  }

  function draw() {
    frameRequested = false;
    if (!picture || picture.version === shownVersion) return;
    const palette = HEAPU8.subarray(picture.palette, picture.palette + 3 * kAttributes);
    const colours = new Uint32Array(kAttributes);
    const eight = level => Math.floor(level * 255 / 63);
    for (let a = 0; a < kAttributes; ++a) {
      const [red, green, blue] = palette.subarray(3 * a, 3 * a + 3);
      // ImageData holds red, green, blue, alpha bytes: little-endian words read ABGR.
      colours[a] = (0xFF000000 | eight(blue) << 16 | eight(green) << 8 | eight(red)) >>> 0;
    }
    const pixels = HEAPU8.subarray(picture.pixels, picture.pixels + kWidth * kHeight);
    const everything = !shownColours || colours.some((colour, a) => colour !== shownColours[a]);
    let left = kWidth, top = kHeight, right = -1, bottom = -1;
    for (let i = 0; i < pixels.length; ++i) {
      const attribute = pixels[i];
      if (!everything && attribute === shownPixels[i]) continue;
      shownPixels[i] = attribute;
      imageWords[i] = colours[attribute];
      const x = i % kWidth, y = (i - x) / kWidth;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      bottom = y; // rows come in order
    }
    shownColours = colours;
    if (right >= 0) context.putImageData(image, 0, 0, left, top, right - left + 1, bottom - top + 1);
    shownVersion = picture.version;
    if (firstFrameAt === null) {
      firstFrameAt = performance.now();
      const status = element('status');
      if (status) status.hidden = true;
    }
  }

  function failed(what) {
    takingKeys = false;
    show('failure', what);
    show('ended');
    show('ended-text', 'The program has stopped.');
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('pointerdown', startSound);
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  function pageReady() {
    fitCanvas();
    const button = element('fullscreen');
    if (button) button.addEventListener('click', () => { toggleFullscreen(); button.blur(); });
    const restart = element('restart');
    if (restart) restart.addEventListener('click', () => location.reload());
  }
  // The script loads asynchronously: the page may or may not be parsed by now.
  if (document.readyState === 'loading') window.addEventListener('DOMContentLoaded', pageReady);
  else pageReady();

  Module.print = text => console.log(text);
  Module.printErr = text => console.error(text);
  Module.onAbort = what => failed('The program stopped unexpectedly: ' + what);
  Module.onRuntimeInitialized = () => { takingKeys = true; };

  return {
    keyText: keyText,
    get firstFrameAt() { return firstFrameAt; },

    isMonochrome() { return window.screen.colorDepth > 0 && window.screen.colorDepth < 4; },

    openDisplay() {
      canvas = element('screen');
      context = canvas && canvas.getContext('2d', { alpha: false });
      if (!context) return false;
      image = context.createImageData(kWidth, kHeight);
      imageWords = new Uint32Array(image.data.buffer);
      shownColours = null; // a new canvas shows nothing yet
      fitCanvas();
      return true;
    },

    // Shown at the next animation frame, if it changed by then.
    present(pixels, palette, version) {
      picture = { pixels: pixels, palette: palette, version: version };
      if (context && version !== shownVersion && !frameRequested) {
        frameRequested = true;
        requestAnimationFrame(draw);
      }
    },

    // The oldest waiting key as one number: its byte, or 256 plus its scan code; -1 for none.
    takeKey() {
      const text = keys.shift();
      if (!text) return -1;
      return text.length === 2 ? 256 + text[1] : text[0];
    },

    // Resolves when a key is waiting, or after `milliseconds`.
    keyArrival(milliseconds) {
      if (keys.length > 0) return Promise.resolve();
      return new Promise(resolve => {
        const timer = setTimeout(done, milliseconds);
        function done() {
          clearTimeout(timer);
          keyWaiter = null;
          resolve();
        }
        keyWaiter = done;
      });
    },

    beep() {
      if (!audio || audio.state !== 'running') return; // silent until the first gesture
      const start = audio.currentTime;
      if (start < beepEnds) return; // a beep still sounding is enough
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.frequency.value = kBeepHertz;
      gain.gain.value = 0;
      gain.gain.setValueCurveAtTime(edgeCurve(true), start, kEdgeSeconds);
      gain.gain.setValueCurveAtTime(edgeCurve(false), start + kBeepSeconds - kEdgeSeconds,
                                    kEdgeSeconds);
      tone.connect(gain);
      gain.connect(audio.destination);
      tone.start(start);
      tone.stop(start + kBeepSeconds);
      beepEnds = start + kBeepSeconds;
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
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      show('ended-text', status === 0 ? 'The program has ended.'
                                      : 'The program has ended after a failure (exit status ' + status + ').');
      show('ended');
      document.title = 'cheque12 (ended)';
    },
  };
})();
