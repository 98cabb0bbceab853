// Where a page's drawing goes, from a Chromium trace: a few seconds of a pattern being
// drawn, in headless Chromium at the benches' window size; per process and thread, the
// processor time its tasks took, and the events that took the most, each per frame the
// display drew. Processor time (a trace's thread time), not the wall clock, so that a busy
// machine's waits are not counted. Not a test: it judges nothing.
//   node cost_trace.js SITE_DIR [SECONDS]     (the site: index.html and its files)
'use strict';
const path = require('node:path');
const h = require('./harness');

const INSTANT = Date.UTC(2027, 1, 28, 7, 15, 42, 50); // the bench's: long patterns
const CATEGORIES = ['toplevel', 'blink', 'cc', 'viz', 'gpu', 'v8', 'renderer.scheduler', 'skia',
                    'disabled-by-default-devtools.timeline'];

// Complete events, and begin-end pairs made complete, with their process and thread names.
function events(trace) {
  const names = new Map(), open = new Map(), done = [];
  for (const e of trace.traceEvents) {
    if (e.ph === 'M' && (e.name === 'thread_name' || e.name === 'process_name'))
      names.set(e.name === 'thread_name' ? `${e.pid}.${e.tid}` : `${e.pid}`, e.args.name);
    else if (e.ph === 'X' && e.dur !== undefined) done.push({ ...e, cpu: e.tdur ?? e.dur });
    else if (e.ph === 'B') open.set(`${e.pid}.${e.tid}.${e.name}`, e);
    else if (e.ph === 'E') {
      const begin = open.get(`${e.pid}.${e.tid}.${e.name}`);
      if (!begin) continue;
      const threadTime = e.tts !== undefined && begin.tts !== undefined;
      done.push({ ...begin, dur: e.ts - begin.ts, cpu: threadTime ? e.tts - begin.tts : e.ts - begin.ts });
    }
  }
  return done.map(e => ({ ...e, process: names.get(`${e.pid}`) || `pid ${e.pid}`,
                          thread: names.get(`${e.pid}.${e.tid}`) || `tid ${e.tid}` }));
}

(async () => {
  const site = path.resolve(process.argv[2]);
  const seconds = Number(process.argv[3] || 3);
  const server = await h.serve(site);
  const { browser, close } = await h.startBrowser();
  try {
    const { page } = await h.openPage(browser, `http://127.0.0.1:${server.address().port}/`, INSTANT, 'Europe/London');
    await page.mouse.click(2, 2);
    if (!await h.waitFor(async () => (await h.tones(page)) === 1, 60)) throw new Error('no first pattern');
    await page.keyboard.press('Enter');
    await h.sleep(500); // the cheque's face is drawn; the pattern has begun
    const counts = () => page.evaluate(() => ({ ...cheque12Page.counts }));
    const before = await counts();
    await page.tracing.start({ categories: CATEGORIES });
    await h.sleep(seconds * 1000);
    const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
    const after = await counts();
    if (await h.tones(page) !== 1) console.log('(the pattern ended within the trace: figures are low)');
    const all = events(trace);
    // Figures over the trace's own span, a frame being one the display drew: the page's
    // counts are read before and after tracing, which take time of their own to start and stop.
    const top = all.filter(e => e.cat === 'toplevel');
    const span = (top.reduce((end, e) => Math.max(end, e.ts + e.dur), -Infinity) -
                  top.reduce((start, e) => Math.min(start, e.ts), Infinity)) / 1e6;
    const count = name => all.filter(e => e.name === name).length;
    const frames = Math.max(count('Display::DrawAndSwap'), 1);
    const presents = count('OffscreenCanvas::PushFrame');
    // Pages before the box counted the rows they converted instead.
    const pageFrames = Math.max(after.frames - before.frames, 1);
    const sent = after.pixels !== undefined ? `${((after.pixels - before.pixels) / pageFrames).toFixed(0)} picture pixels`
                                            : `${((after.rows - before.rows) / pageFrames).toFixed(1)} rows`;
    console.log(`${(frames / span).toFixed(1)} frames drawn a second by the display, ${(presents / span).toFixed(1)} ` +
                `canvas frames pushed, over ${span.toFixed(2)} s; ${sent} sent a page frame`);
    // A thread's tasks: its outermost top-level events (a task's own top-level events, such
    // as a mojo message's, nest in it).
    const busy = new Map(), ends = new Map();
    for (const e of [...top].sort((a, b) => a.ts - b.ts || b.dur - a.dur)) {
      const key = `${e.process} / ${e.thread}`;
      if (e.ts < (ends.get(key) || 0)) continue;
      ends.set(key, e.ts + e.dur);
      busy.set(key, (busy.get(key) || 0) + e.cpu);
    }
    console.log('\ntasks, % of a core, µs a frame drawn:');
    for (const [key, us] of [...busy].sort((a, b) => b[1] - a[1]).slice(0, 12))
      console.log(`  ${key}: ${(us / span / 1e4).toFixed(2)} %, ${(us / frames).toFixed(0)} µs`);
    const byName = new Map();
    for (const e of all.filter(e => e.cat !== 'toplevel')) {
      const key = `${e.process}: ${e.name}`;
      const entry = byName.get(key) || { us: 0, n: 0 };
      entry.us += e.cpu;
      entry.n += 1;
      byName.set(key, entry);
    }
    console.log('\nevents (nested ones counted in their parents too), µs a frame drawn:');
    for (const [key, { us, n }] of [...byName].sort((a, b) => b[1].us - a[1].us).slice(0, 30))
      console.log(`  ${key}: ${(us / frames).toFixed(0)} µs, ${(n / frames).toFixed(1)} a frame`);
  } finally {
    await close();
    server.close();
  }
})().catch(error => {
  console.log('cost_trace: ' + error.message);
  process.exit(1);
});
