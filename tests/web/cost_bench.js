// What pages cost in headless Chromium with software compositing, measured in one run so
// that the ratios hold on a busy machine: the CPU time of all of Chromium's processes
// (from /proc) and the page's own task time (CDP TaskDuration, a wall-clock figure that a
// busy machine inflates, and the CPU time of the renderer's main thread from /proc), while
// drawing patterns and while waiting for a key; with a fresh browser for each page and
// each repetition, the pages taking turns. For pages that name their cheque in the
// address, also the time to re-create the 1st, 100th and 1,000th cheque of a run. Not a
// test: it judges nothing.
//   node cost_bench.js [--runs N] NAME=SITE_DIR...
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const INSTANT = Date.UTC(2027, 1, 28, 7, 15, 42, 50); // long patterns, 2.4 to 6.6 s
const ZONE = 'Europe/London';
const PATTERNS = [2, 3, 4, 5]; // measured; the first is left to the start-up
const TICKS = 100; // clock ticks a second, in /proc/PID/stat

// The fields after the name in a /proc stat file: [1] the parent, [11] and [12] user and
// system time in clock ticks.
function statFields(file) {
  const stat = fs.readFileSync(file, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}
const cpuSeconds = fields => (Number(fields[11]) + Number(fields[12])) / TICKS;

// The CPU seconds of `root` and every process under it, by Chromium's process type, and
// of the renderers' main threads (the page's own tasks, which TaskDuration counts in
// wall-clock time).
function processSeconds(root) {
  const parents = new Map(), info = new Map();
  for (const pid of fs.readdirSync('/proc').filter(name => /^\d+$/.test(name))) {
    try {
      const fields = statFields(`/proc/${pid}/stat`);
      const type = (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [, 'browser'])[1];
      parents.set(pid, fields[1]);
      const main = type === 'renderer' ? cpuSeconds(statFields(`/proc/${pid}/task/${pid}/stat`)) : 0;
      info.set(pid, { type, seconds: cpuSeconds(fields), main });
    } catch (e) { /* gone meanwhile */ }
  }
  const byType = { all: 0, main: 0 };
  for (const [pid, { type, seconds, main }] of info) {
    let p = pid;
    while (p && p !== String(root) && p !== '1' && p !== '0') p = parents.get(p);
    if (p !== String(root)) continue;
    byType[type] = (byType[type] || 0) + seconds;
    byType.all += seconds;
    byType.main += main;
  }
  return byType;
}

async function sample(browser, session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return { at: Date.now(), task: metrics.find(m => m.name === 'TaskDuration').value,
           cpu: processSeconds(browser.process().pid) };
}

// Shares of one core between two samples, in per cent.
function shares(from, to) {
  const seconds = (to.at - from.at) / 1000;
  const result = { seconds, task: (to.task - from.task) * 100 / seconds };
  for (const type of Object.keys(to.cpu)) result[type] = ((to.cpu[type] - (from.cpu[type] || 0)) * 100) / seconds;
  return result;
}

async function measurePage(url) {
  const { browser, close } = await h.startBrowser();
  try {
    const { page, session } = await h.openPage(browser, url, INSTANT, ZONE);
    await session.send('Performance.enable');
    const tones = () => h.tones(page);
    await page.mouse.click(2, 2); // lets sound start: each finished pattern is a tone
    if (!await h.waitFor(async () => (await tones()) === 1, 60)) throw new Error('no first pattern');
    const drawing = [], waiting = [];
    for (const pattern of PATTERNS) {
      await page.keyboard.press('Enter');
      await h.sleep(300); // the cheque's face is drawn; the pattern has begun
      const start = await sample(browser, session);
      while ((await tones()) < pattern) await h.sleep(200);
      drawing.push(shares(start, await sample(browser, session)));
      await h.sleep(500);
      const still = await sample(browser, session);
      await h.sleep(3000);
      waiting.push(shares(still, await sample(browser, session)));
    }
    const frames = await page.evaluate(() => window.cheque12Page && cheque12Page.counts ? { ...cheque12Page.counts } : null);
    return { drawing, waiting, frames };
  } finally {
    await close();
  }
}

async function replayTimes(url) {
  const { browser, close } = await h.startBrowser();
  const times = {};
  try {
    for (const place of [1, 100, 1000]) {
      const reference = `2026-12-24T12:34:56.78/${place}`;
      const page = await browser.newPage();
      await page.goto(url + '#' + reference, { waitUntil: 'load' });
      await h.waitFor(() => page.evaluate(() => cheque12Page.firstChequeAt !== null), 60);
      times[place] = await page.evaluate(() => cheque12Page.firstChequeAt);
      await page.close();
    }
  } finally {
    await close();
  }
  return times;
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = values => `${median(values).toFixed(2)} (${Math.min(...values).toFixed(2)}-${Math.max(...values).toFixed(2)})`;

(async () => {
  const args = process.argv.slice(2);
  let runs = 3;
  if (args[0] === '--runs') { runs = Number(args[1]); args.splice(0, 2); }
  const sites = args.map(arg => { const [name, dir] = arg.split('='); return { name, dir: path.resolve(dir) }; });
  for (const site of sites) {
    site.server = await h.serve(site.dir);
    site.url = `http://127.0.0.1:${site.server.address().port}/`;
    site.results = [];
  }
  for (let run = 0; run < runs; ++run) {
    for (const site of run % 2 ? [...sites].reverse() : sites) {
      const result = await measurePage(site.url);
      site.results.push(result);
      const d = result.drawing.map(s => s.all), t = result.drawing.map(s => s.task);
      console.log(`run ${run + 1} ${site.name}: drawing ${spread(d)} % all processes, task ${spread(t)} %; ` +
                  `patterns ${result.drawing.map(s => s.seconds.toFixed(1)).join(' ')} s`);
    }
  }
  console.log('\nmedian (lowest-highest) over every measured pattern of every run, % of one core; ' +
              `×: against ${sites[0].name}'s median`);
  const rows = [['drawing, all Chromium processes', r => r.drawing, 'all'], ['drawing, renderer', r => r.drawing, 'renderer'],
                ['drawing, GPU process', r => r.drawing, 'gpu-process'], ['drawing, browser', r => r.drawing, 'browser'],
                ['drawing, utility (audio, network)', r => r.drawing, 'utility'],
                ['drawing, TaskDuration', r => r.drawing, 'task'], ['drawing, renderer main thread', r => r.drawing, 'main'],
                ['waiting, all Chromium processes', r => r.waiting, 'all'],
                ['waiting, renderer', r => r.waiting, 'renderer'], ['waiting, GPU process', r => r.waiting, 'gpu-process'],
                ['waiting, browser', r => r.waiting, 'browser'], ['waiting, utility', r => r.waiting, 'utility'],
                ['waiting, TaskDuration', r => r.waiting, 'task']];
  // Each later page's median also as a ratio to the first page's, where that is more than
  // a few clock ticks.
  for (const [label, part, key] of rows) {
    const values = sites.map(site => site.results.flatMap(r => part(r).map(s => s[key] || 0)));
    const cells = values.map((v, i) => spread(v) + (i > 0 && median(values[0]) >= 1
      ? `, ×${(median(v) / median(values[0])).toFixed(2)}` : ''));
    console.log(`| ${label} | ${cells.join(' | ')} |`);
  }
  for (const site of sites) {
    const counts = site.results.map(r => r.frames).filter(Boolean);
    if (counts.length) console.log(`${site.name}: counts at the end of a run ${JSON.stringify(counts[0])}`);
    if (fs.existsSync(path.join(site.dir, 'sw.js'))) {
      const times = await replayTimes(site.url);
      console.log(`${site.name}: first frame of the named cheque, ms after navigation: ` +
                  Object.entries(times).map(([place, ms]) => `${place}: ${ms.toFixed(0)}`).join(', '));
    }
    site.server.close();
  }
  process.exit(0);
})();
