// SPDX-License-Identifier: MIT
// How fast the page's worker runs the demo against the native capture tool, by processor time:
// the worker thread's own time on a processor (the kernel's count, in nanoseconds, of the
// renderer's "DedicatedWorker" thread that ran the page's scripted run) against the capture
// tool's user + system time for the same run. The native tool and the page alternate, the order
// swapped every round, and each page must end with the tool's screen. Run it pinned to one core
// (taskset), as scripts/wasm-ratio.sh --page does: the browser, the server and the tool all
// inherit the one core, and what the worker thread waits for costs it no processor time.
//
//   node worker-ratio.mjs [--rounds N] [--frames N]
//
// CASCADIUM_SITE (default build-web/site), CASCADIUM_CAPTURE (default
// build-bench/cascadium-capture), CHROMIUM as for the page's tests.
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

import {findChromium, serve} from './site.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const site = process.env.CASCADIUM_SITE ?? join(root, 'build-web/site');
const capture = process.env.CASCADIUM_CAPTURE ?? join(root, 'build-bench/cascadium-capture');
// A run that takes longer than this has hung: the page at a tenth of native speed would finish.
const kRunTimeoutMs = 300_000;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at < 0) return fallback;
  const value = Number(process.argv[at + 1]);
  if (!Number.isInteger(value) || value < 1) {
    console.error(`worker-ratio: ${name} must be a whole number of at least 1`);
    process.exit(2);
  }
  return value;
}
const rounds = option('--rounds', 5);
const frames = option('--frames', 200000);

const editions = (() => {
  const result = spawnSync(capture, ['--version'], {encoding: 'utf8'});
  const named = (result.stdout ?? '').match(/\(editions ([^)]*)\)/);
  if (result.status !== 0 || !named) throw new Error(`${capture} --version: ${result.stderr}`);
  return named[1].split(', ');
})();

// The capture tool's processor time for a run, by bash's `time` (to the millisecond), and the
// screen digest it prints.
function nativeRun(edition) {
  const script = 'TIMEFORMAT="%3U %3S"; { time "$@" >"$OUT" 2>/dev/null; } 2>&1';
  const out = join(scratch, 'native.out');
  const result = spawnSync('bash', ['-c', script, 'run', capture, '--clock', '36000',
                                    '--frames', String(frames), '--edition', edition],
                           {encoding: 'utf8', env: {...process.env, OUT: out}});
  if (result.status !== 0) throw new Error(`${capture} (${edition}) failed: ${result.stderr}`);
  const [user, system] = result.stdout.trim().split(/\s+/).map(Number);
  const screen = readFileSync(out, 'utf8').match(/^([0-9a-f]{64}) +screen$/m);
  if (!screen) throw new Error(`${capture} printed no screen digest`);
  return {seconds: user + system, screen: screen[1]};
}

// Every thread of the processes under this one (the browser's) whose name says it runs a dedicated worker, with its
// processor time in seconds.
function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone already
    }
  }
  const all = [];
  const queue = [pid];
  while (queue.length) {
    const next = queue.shift();
    all.push(next);
    queue.push(...(children.get(next) ?? []));
  }
  return all;
}
function workerThreads(browserPid) {
  const threads = new Map();
  for (const pid of descendants(browserPid)) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tasks) {
      try {
        const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
        if (!name.startsWith('DedicatedWorker')) continue;
        const ns = Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
        threads.set(`${pid}/${tid}`, ns / 1e9);
      } catch {
        // gone already
      }
    }
  }
  return threads;
}

async function pageRun(browser, browserPid, origin, edition) {
  const before = workerThreads(browserPid);
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${origin}/?edition=${edition}&clock=36000&frames=${frames}`);
    await page.waitForFunction(() => window.cascadium?.ready, null, {timeout: kRunTimeoutMs});
    let timer;
    const hung = new Promise((_, fail) => {
      timer = setTimeout(() => fail(new Error(`${edition}: the page's run did not end`)),
                         kRunTimeoutMs);
    });
    await Promise.race([page.evaluate(() => window.cascadium.ready), hung])
        .finally(() => clearTimeout(timer));
    const result = await page.evaluate(async () => {
      const digest = await crypto.subtle.digest('SHA-256', window.cascadium.screen());
      return {frames: window.cascadium.stats().frames,
              screen: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0'))
                  .join('')};
    });
    const fresh = [...workerThreads(browserPid)].filter(([id]) => !before.has(id));
    if (fresh.length !== 1) {
      throw new Error(`${fresh.length} new worker threads for one page (${edition})`);
    }
    return {...result, seconds: fresh[0][1]};
  } finally {
    await context.close();
  }
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

const scratch = mkdtempSync(join(tmpdir(), 'cascadium-ratio-'));
const served = await serve(site);
const browser = await chromium.launch({executablePath: findChromium()});
let failed = false;
try {
  // The browser is a child of this process, its renderers further down.
  const browserPid = process.pid;
  const times = Object.fromEntries(editions.map((e) => [e, {native: [], page: []}]));
  for (let round = 1; round <= rounds; ++round) {
    for (const edition of editions) {
      let native;
      let page;
      if (round % 2) {
        native = nativeRun(edition);
        page = await pageRun(browser, browserPid, served.origin, edition);
      } else {
        page = await pageRun(browser, browserPid, served.origin, edition);
        native = nativeRun(edition);
      }
      if (page.frames !== frames || page.screen !== native.screen) {
        throw new Error(`${edition}: the page ran ${page.frames} frames to screen ${page.screen}, ` +
                        `the capture tool ${frames} to ${native.screen}`);
      }
      times[edition].native.push(native.seconds);
      times[edition].page.push(page.seconds);
    }
    console.error(`  round ${round} of ${rounds} done`);
  }
  console.log(`page's worker: ${rounds} rounds of ${frames} frames per edition ` +
              `(${browser.version()})`);
  console.log(`${'edition'.padEnd(8)} ${'native (s)'.padStart(12)} ${'worker (s)'.padStart(12)} ` +
              `${'ratio'.padStart(8)}   (processor time, medians of ${rounds})`);
  let lowest = Infinity;
  for (const edition of editions) {
    const n = median(times[edition].native);
    const w = median(times[edition].page);
    lowest = Math.min(lowest, n / w);
    console.log(`${edition.padEnd(8)} ${n.toFixed(3).padStart(12)} ${w.toFixed(3).padStart(12)} ` +
                `${(n / w).toFixed(2).padStart(8)}`);
  }
  console.log(`lowest ratio: ${lowest.toFixed(2)}`);
} catch (error) {
  console.error(`worker-ratio: ${error.message}`);
  failed = true;
} finally {
  await browser.close();
  served.server.kill();
  rmSync(scratch, {recursive: true, force: true});
}
process.exit(failed ? 1 : 0);
