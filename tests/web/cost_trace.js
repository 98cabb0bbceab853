// Where a page's drawing goes, from a Chromium trace: a few seconds of a pattern being
// drawn, in headless Chromium at the benches' window size; per process and thread, the
// time its tasks took, and the events that took the most, each per frame the page drew.
// Not a test: it judges nothing.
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
    else if (e.ph === 'X' && e.dur !== undefined) done.push(e);
    else if (e.ph === 'B') open.set(`${e.pid}.${e.tid}.${e.name}`, e);
    else if (e.ph === 'E') {
      const begin = open.get(`${e.pid}.${e.tid}.${e.name}`);
      if (begin) done.push({ ...begin, dur: e.ts - begin.ts });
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
    const frames = after.frames - before.frames;
    if (await h.tones(page) !== 1) console.log('(the pattern ended within the trace: figures are low)');
    // Pages before the box counted the rows they converted instead.
    const sent = after.pixels !== undefined ? `${((after.pixels - before.pixels) / Math.max(frames, 1)).toFixed(0)} picture pixels`
                                            : `${((after.rows - before.rows) / Math.max(frames, 1)).toFixed(1)} rows`;
    console.log(`${frames} frames in ${seconds} s, ${after.wakeUps - before.wakeUps} steps, ${sent} sent a frame`);
    const all = events(trace);
    // A thread's tasks: its top-level events, which do not nest in one another.
    const busy = new Map();
    for (const e of all.filter(e => e.cat === 'toplevel')) {
      const key = `${e.process} / ${e.thread}`;
      busy.set(key, (busy.get(key) || 0) + e.dur);
    }
    console.log('\ntasks, % of a core, µs a frame:');
    for (const [key, us] of [...busy].sort((a, b) => b[1] - a[1]).slice(0, 12))
      console.log(`  ${key}: ${(us / seconds / 1e4).toFixed(2)} %, ${(us / frames).toFixed(0)} µs`);
    const byName = new Map();
    for (const e of all.filter(e => e.cat !== 'toplevel')) {
      const key = `${e.process}: ${e.name}`;
      const entry = byName.get(key) || { us: 0, n: 0 };
      entry.us += e.dur;
      entry.n += 1;
      byName.set(key, entry);
    }
    console.log('\nevents (nested ones counted in their parents too), µs a frame:');
    for (const [key, { us, n }] of [...byName].sort((a, b) => b[1].us - a[1].us).slice(0, 25))
      console.log(`  ${key}: ${(us / frames).toFixed(0)} µs, ${(n / frames).toFixed(1)} a frame`);
  } finally {
    await close();
    server.close();
  }
})().catch(error => {
  console.log('cost_trace: ' + error.message);
  process.exit(1);
});
