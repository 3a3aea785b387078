// SPDX-License-Identifier: MIT
// The web edition in a real Chromium (Debian's, driven by playwright-core) against the site
// served as scripts/web.sh serves it: scripted runs give the capture tool's bytes, the live page
// takes keys and draws its screen in the display's shape, and the figures the site must meet.
//
// Settings, all optional: CASCADIUM_SITE (the built site, default build-web/site),
// CASCADIUM_CAPTURE (the native capture tool, default build/cascadium-capture), CHROMIUM (the
// browser, default the chromium found on PATH).
import {spawnSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {after, before, describe, test as nodeTest} from 'node:test';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';
import assert from 'node:assert/strict';
import {chromium} from 'playwright-core';

import {findChromium, serve} from './site.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const site = process.env.CASCADIUM_SITE ?? join(root, 'build-web/site');
const capture = process.env.CASCADIUM_CAPTURE ?? join(root, 'build/cascadium-capture');

// Every test and hook has a time limit, so a page that hangs fails in minutes, not at CI's: a
// few times the longest test (the live rate against the native tool, about a minute here).
const kTestTimeout = {timeout: 300_000};
function test(name, fn) {
  return nodeTest(name, kTestTimeout, fn);
}

const kDumps = ['buffer', 'screen', 'palette', 'particles', 'text'];
// Every edition the build has, as the capture tool names them: "(editions 1.4, 1.3, ...)".
const kEditions = (() => {
  const result = spawnSync(capture, ['--version'], {encoding: 'utf8'});
  const named = (result.stdout ?? '').match(/\(editions ([^)]*)\)/);
  if (result.status !== 0 || !named) throw new Error(`${capture} --version: ${result.stderr}`);
  return named[1].split(', ');
})();
const kSiteLimit = 300 * 1024;
const kSiteGzipLimit = 120 * 1024;
const kFirstFrameLimitMs = 250;
const kOverlayColour = 128;

// The capture tool's dumps of a run as sha256 digests, as it prints them when it is given no
// file to write (text only for a run Esc ended).
function captureDigests(run) {
  const args = ['--clock', run.clock, '--frames', String(run.frames), '--edition', run.edition];
  if (run.keys) args.push('--keys', run.keys);
  const result = spawnSync(capture, args, {encoding: 'utf8'});
  assert.equal(result.status, 0, `${capture} ${args.join(' ')}: ${result.stderr}`);
  const digests = {text: null};
  for (const line of result.stdout.trim().split('\n')) {
    const [digest, name] = line.split(/\s+/);
    digests[name] = digest;
  }
  assert.deepEqual(Object.keys(digests).sort(), [...kDumps].sort(), result.stdout);
  return digests;
}

// The golden table's runs (tests/golden_runs.txt), each a block of "field value" lines.
function goldenRuns() {
  const runs = [];
  let run = null;
  for (const line of readFileSync(join(root, 'tests/golden_runs.txt'), 'utf8').split('\n')) {
    if (line.startsWith('#')) continue;
    const [field, ...rest] = line.trim().split(/\s+/);
    if (field === '') {
      run = null;
      continue;
    }
    if (field === 'run') runs.push(run = {});
    run[field] = rest.join(' ');
  }
  return runs;
}

// The capture tool's screen for a run, to compare a live page's overlay with.
function captureScreen(run) {
  const folder = mkdtempSync(join(tmpdir(), 'cascadium-web-'));
  try {
    const file = join(folder, 'screen');
    const result = spawnSync(capture, ['--clock', run.clock, '--frames', String(run.frames),
                                       '--edition', run.edition, '--keys', run.keys,
                                       '--dump-screen', file], {encoding: 'utf8'});
    assert.equal(result.status, 0, result.stderr);
    return readFileSync(file);
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// The page's dumps as sha256 digests, taken in the page.
function pageDigests(page) {
  return page.evaluate(async (names) => {
    const digests = {};
    for (const name of names) {
      const bytes = window.cascadium[name]();
      digests[name] = bytes === null ? null :
          [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
              .map((b) => b.toString(16).padStart(2, '0')).join('');
    }
    return digests;
  }, kDumps);
}

// The address parameters as a user would type them: ':' and ',' as they are, '+' for itself.
function query(parameters) {
  const text = (value) => encodeURIComponent(value).replace(/%(3A|2C)/g, decodeURIComponent);
  const items = Object.entries(parameters).map(([name, value]) => `${name}=${text(value)}`);
  return '?' + items.join('&');
}

function keys(count, key, first = 1) {
  return Array.from({length: count}, (_, i) => `${first + i}:${key}`).join(',');
}

// What the view canvas shows, read back at each screen pixel's centre where the page says the
// picture stands (the shape test measures that place on its own), next to what the page says
// it drew: the screen and palette.
function readBack(page) {
  return page.evaluate(() => {
    const view = document.getElementById('picture');
    const {width, height} = view;
    const {x: x0, y: y0, width: w, height: h} = window.cascadium.picture();
    const pixels = view.getContext('2d').getImageData(0, 0, width, height).data;
    const shown = new Array(320 * 200);
    for (let y = 0; y < 200; ++y) {
      for (let x = 0; x < 320; ++x) {
        const px = Math.floor(x0 + (x + 0.5) * w / 320);
        const py = Math.floor(y0 + (y + 0.5) * h / 200);
        const at = (py * width + px) * 4;
        shown[y * 320 + x] = [pixels[at], pixels[at + 1], pixels[at + 2]];
      }
    }
    return {shown, screen: [...window.cascadium.screen()], palette: [...window.cascadium.palette()],
            stats: window.cascadium.stats()};
  });
}

function expand(v) {
  return Math.floor(v * 255 / 63);
}

function colourOf(palette, index) {
  return [0, 1, 2].map((c) => expand(palette[index * 3 + c]));
}

// Screen pixels whose colour on the canvas is not the one the screen and palette give.
function misdrawn({shown, screen, palette}) {
  let count = 0;
  for (let i = 0; i < screen.length; ++i) {
    const want = colourOf(palette, screen[i]);
    if (want.some((v, c) => Math.abs(v - shown[i][c]) > 2)) ++count;
  }
  return count;
}

// The predicate is a function (with its argument), never a string: the page's
// Content-Security-Policy allows no eval, which a string predicate would need.
function waitForStats(page, predicate, what, timeout = 5000, arg = null) {
  return page.waitForFunction(predicate, arg, {timeout}).catch(async () => {
    const stats = await page.evaluate(() => window.cascadium.stats());
    throw new Error(`${what}: stats ${JSON.stringify(stats)}`);
  });
}

let served;
let browser;

before(async () => {
  served = await serve(site);
  browser = await chromium.launch({executablePath: findChromium()});
}, kTestTimeout);

after(async () => {
  await browser?.close();
  served?.server.kill();
}, kTestTimeout);

async function openPage(address, options = {}) {
  const context = await browser.newContext({viewport: {width: 1280, height: 720}, ...options});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // What the page's Content-Security-Policy refuses is an error of every test.
  page.on('console', (said) => {
    if (/Content Security Policy/i.test(said.text())) errors.push(said.text());
  });
  await page.goto(served.origin + '/' + address);
  return {page, context, errors};
}

const kRuns = [
  {name: '1.4 with the overlay', edition: '1.4', clock: '36000', frames: 300, keys: '1:tab'},
  {name: '1.3 with the overlay', edition: '1.3', clock: '36000', frames: 300, keys: '1:tab'},
  {name: '1.2 with the overlay', edition: '1.2', clock: '36000', frames: 300, keys: '1:tab'},
  {name: 'early with the overlay', edition: 'early', clock: '36000', frames: 300, keys: '1:tab'},
  {name: '1.4 without the overlay', edition: '1.4', clock: '45296.07', frames: 250, keys: ''},
  {name: '1.4 smooth deposit', edition: '1.4', clock: '36000', frames: 400,
   keys: '1:space,150:tab,300:space'},
  {name: '1.3 ignores space', edition: '1.3', clock: '36000', frames: 200, keys: '1:space,2:tab'},
  {name: '1.4 + past 1000', edition: '1.4', clock: '50000', frames: 120,
   keys: keys(12, '+') + ',20:tab'},
  {name: '1.4 - past 50', edition: '1.4', clock: '50000', frames: 120,
   keys: keys(11, '-') + ',20:tab'},
  {name: '1.3 + past 4000', edition: '1.3', clock: '50000', frames: 120,
   keys: keys(42, '+') + ',60:tab'},
  {name: '1.2 - past 50', edition: '1.2', clock: '50000', frames: 120,
   keys: keys(40, '-') + ',60:tab'},
  {name: '1.4 ended by Esc', edition: '1.4', clock: '36000', frames: 400,
   keys: '5:+,5:+,40:tab,60:space,90:-,200:esc'},
  {name: '1.3 ended by Esc', edition: '1.3', clock: '36000', frames: 400, keys: '1:tab,150:esc'},
  {name: '1.2 ended by Esc', edition: '1.2', clock: '36000', frames: 400, keys: '1:tab,150:esc'},
  {name: 'early ended by Esc', edition: 'early', clock: '36000', frames: 400,
   keys: '1:tab,150:esc'},
  {name: 'across midnight', edition: '1.4', clock: '86399.5', frames: 200, keys: '1:tab'},
  {name: 'the shimmer wraps', edition: '1.4', clock: '12345.67', frames: 1100, keys: '1:tab'},
  {name: 'other keys are taken and ignored', edition: '1.4', clock: '36000', frames: 60,
   keys: '1:a,2:up,3:,,4:+,5:tab'},
  {name: 'a run of one frame', edition: '1.4', clock: '36000', frames: 1, keys: ''},
  {name: 'a run of one frame that takes a key', edition: 'early', clock: '36000', frames: 1,
   keys: '1:tab'},
];

describe('scripted runs give the capture tool\'s bytes', () => {
  for (const run of kRuns) {
    test(run.name, async () => {
      const parameters = {edition: run.edition, clock: run.clock, frames: run.frames};
      if (run.keys) parameters.keys = run.keys;
      const {page, context, errors} = await openPage(query(parameters));
      try {
        const stats = await page.evaluate(() => window.cascadium.ready);
        const esc = run.keys.match(/(?:^|,)(\d+):esc(?:,|$)/);
        assert.equal(stats.frames, esc ? Number(esc[1]) : run.frames);
        assert.deepEqual(await pageDigests(page), captureDigests(run));
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  test('a + in the address stands for itself', async () => {
    const run = {edition: '1.4', clock: '36000', frames: 30, keys: '1:+,2:+,3:tab'};
    const {page, context} = await openPage(
        `?edition=1.4&clock=36000&frames=30&keys=1:+,2:+,3:tab`);
    try {
      const stats = await page.evaluate(() => window.cascadium.ready);
      assert.equal(stats.particles, 600);
      assert.deepEqual(await pageDigests(page), captureDigests(run));
    } finally {
      await context.close();
    }
  });

  test('the last frame of a scripted run is on the canvas', async () => {
    const {page, context} = await openPage(query({clock: '36000', frames: 300, keys: '1:tab'}));
    try {
      await page.evaluate(() => window.cascadium.ready);
      assert.equal(misdrawn(await readBack(page)), 0);
    } finally {
      await context.close();
    }
  });
});

// The page takes the frame time of 0.02 s and the native kernel alone; the golden runs made
// that way give the x86 build's committed bytes.
describe('golden runs give the golden table\'s bytes', () => {
  const runs = goldenRuns().filter((run) => run['frame-time'] === '0.02' &&
                                            run.kernel === 'native');
  test('the table holds runs the page can make', () => assert.ok(runs.length >= 5));
  for (const run of runs) {
    test(run.run, async () => {
      const parameters = {edition: run.edition, clock: run.clock, frames: run.frames};
      if (run.keys !== 'none') parameters.keys = run.keys;
      const {page, context} = await openPage(query(parameters));
      try {
        await page.evaluate(() => window.cascadium.ready);
        const digests = await pageDigests(page);
        for (const name of kDumps) assert.equal(digests[name], run[name] ?? null, name);
      } finally {
        await context.close();
      }
    });
  }
});

describe('addresses the page cannot run', () => {
  const kBad = [
    {address: '?edition=2.0', says: /edition must be 1\.4, 1\.3, 1\.2 or early \(got '2\.0'\)/},
    {address: '?clock=90000&frames=10', says: /clock must be seconds since midnight/},
    {address: '?clock=36000', says: /frames must be 1 or more/},
    {address: '?clock=36000&frames=0', says: /frames must be 1 or more/},
    {address: '?clock=36000&frames=10&keys=5:enter',
     says: /keys: malformed key item: unknown key 'enter'/},
    {address: '?frames=10', says: /frames and keys need clock/},
    {address: '?keys=1:tab', says: /frames and keys need clock/},
    {address: '?fps=0', says: /fps must be a whole number from 1 to 10000/},
    {address: '?frame=10', says: /unknown parameter 'frame'/},
    {address: '?pace=fast', says: /pace must be refresh or unthrottled \(got 'fast'\)/},
    {address: '?aspect=16:9', says: /aspect must be 4:3 or 1:1 \(got '16:9'\)/},
    {address: '?integer=2', says: /integer takes no value, or 1 \(got '2'\)/},
  ];
  for (const bad of kBad) {
    test(bad.address, async () => {
      const {page, context} = await openPage(bad.address);
      try {
        const failure = await page.evaluate(() => window.cascadium.ready.then(
            () => 'settled', (error) => error.message));
        assert.match(failure, bad.says);
        assert.match(await page.locator('#message').innerText(), bad.says);
      } finally {
        await context.close();
      }
    });
  }
});

describe('the live page', () => {
  test('the picture appears, drawn from the screen and palette', async () => {
    const {page, context, errors} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      await waitForStats(page, () => window.cascadium.stats().frames > 100, 'frames run');
      const back = await readBack(page);
      assert.ok(back.screen.some((index) => index !== 0), 'the screen holds a picture');
      assert.equal(misdrawn(back), 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  // Main row and keypad alike; the count line must read as the capture tool draws it.
  for (const [plus, tab] of [['+', 'Tab'], ['NumpadAdd', 'Tab']]) {
    test(`${plus} twice and ${tab} show the overlay with 600 particles`, async () => {
      const {page, context} = await openPage('');
      try {
        await page.evaluate(() => window.cascadium.ready);
        await page.keyboard.press(plus);
        await page.keyboard.press(plus);
        await page.keyboard.press(tab);
        await waitForStats(page, () => {
          const s = window.cascadium.stats();
          return s.particles === 600 && s.overlay;
        }, '600 particles and the overlay');
        // A frame drawn after the overlay's first: its lines stand on the screen.
        const drawnAt = await page.evaluate(() => window.cascadium.stats().frames);
        await waitForStats(page, (at) => window.cascadium.stats().frames > at, 'a later frame', 5000,
                          drawnAt);
        const back = await readBack(page);
        const expected = captureScreen({edition: '1.4', clock: '36000', frames: 10,
                                        keys: '1:+,2:+,3:tab'});
        const palette = back.palette;
        const overlay = colourOf(palette, kOverlayColour);
        let lit = 0;
        for (let y = 160; y < 168; ++y) {
          for (let x = 32; x < 160; ++x) {
            const onCanvas = back.shown[y * 320 + x].every((v, c) => Math.abs(v - overlay[c]) <= 2);
            const inCapture = expected[y * 320 + x] === kOverlayColour;
            assert.equal(onCanvas, inCapture, `count line pixel (${x}, ${y})`);
            if (onCanvas) ++lit;
          }
        }
        assert.ok(lit > 50, 'the count line is drawn');
        assert.equal(back.stats.particles, 600);
      } finally {
        await context.close();
      }
    });
  }

  test('- from the main row and the keypad lowers the count', async () => {
    const {page, context} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      await page.keyboard.press('-');
      await page.keyboard.press('NumpadSubtract');
      await waitForStats(page, () => window.cascadium.stats().particles === 400, '400 particles');
    } finally {
      await context.close();
    }
  });

  for (const [edition, smooth] of [['1.4', true], ['1.3', false]]) {
    const does = smooth ? 'switches to' : 'leaves';
    test(`Space in ${edition} ${does} the smooth deposit`, async () => {
      const {page, context} = await openPage(`?edition=${edition}`);
      try {
        await page.evaluate(() => window.cascadium.ready);
        await page.keyboard.press(' ');
        await page.keyboard.press('Tab');  // the overlay shows the key was taken
        await waitForStats(page, () => window.cascadium.stats().overlay, 'the overlay');
        assert.equal((await page.evaluate(() => window.cascadium.stats())).smooth, smooth);
      } finally {
        await context.close();
      }
    });
  }

  test('Tab and Space neither move the focus nor scroll', async () => {
    const {page, context} = await openPage('', {viewport: {width: 400, height: 300}});
    try {
      await page.evaluate(() => window.cascadium.ready);
      for (let i = 0; i < 3; ++i) {
        await page.keyboard.press('Tab');
        await page.keyboard.press(' ');
      }
      assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
      const scrolled =
          await page.evaluate(() => window.scrollY + document.scrollingElement.scrollTop);
      assert.equal(scrolled, 0);
      // Three Tabs leave the overlay on, so all of them reached the demo.
      await waitForStats(page, () => window.cascadium.stats().overlay, 'the overlay');
    } finally {
      await context.close();
    }
  });

  // As in the window, Shift+Tab is the PC's extended key (0, 15), which the demo ignores.
  test('Shift+Tab is not the overlay\'s Tab', async () => {
    const {page, context} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('+');
      await waitForStats(page, () => window.cascadium.stats().particles === 550, '550 particles');
      assert.equal((await page.evaluate(() => window.cascadium.stats())).overlay, false);
      assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
    } finally {
      await context.close();
    }
  });

  test('Esc shows the exit screen as text, and Start again runs anew', async () => {
    const {page, context} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      await page.keyboard.press('Escape');
      await page.locator('#exit-text').waitFor({state: 'visible'});
      const lines = (await page.locator('#exit-text').innerText()).split('\n');
      assert.equal(lines[0], ' CASCADIUM v.1.4'.padEnd(80));
      assert.match(lines[2], /^Copyright/);
      assert.ok(await page.locator('#picture').isHidden());
      const digests = await pageDigests(page);
      assert.equal(digests.text, captureDigests({edition: '1.4', clock: '36000', frames: 2,
                                                 keys: '1:esc'}).text);
      // The title bar is yellow on blue across its 80 columns.
      const bar = await page.locator('#exit-text span').first().evaluate((span) => {
        const style = getComputedStyle(span);
        return [style.color, style.backgroundColor, span.textContent.length];
      });
      assert.deepEqual(bar, ['rgb(255, 255, 85)', 'rgb(0, 0, 170)', 80]);
      await page.locator('#restart').click();
      await page.evaluate(() => window.cascadium.ready);
      assert.ok(await page.locator('#exit').isHidden());
      await waitForStats(page, () => window.cascadium.stats().frames > 100, 'a new run');
    } finally {
      await context.close();
    }
  });

  // The window stands right of the overlay in 1.4 and left of it in 1.2: the part of the screen
  // that changes from frame to frame is the flow buffer inside it.
  for (const [edition, side] of [['1.4', 'right'], ['1.2', 'left']]) {
    test(`edition ${edition} shows its window on the ${side}`, async () => {
      const {page, context} = await openPage(`?edition=${edition}`);
      try {
        await page.evaluate(() => window.cascadium.ready);
        await waitForStats(page, () => window.cascadium.stats().frames > 100, 'frames run');
        const first = await readBack(page);
        const at = first.stats.frames;
        await waitForStats(page, (from) => window.cascadium.stats().frames > from, 'another frame', 5000,
                          at);
        const second = await readBack(page);
        let left = 0;
        let right = 0;
        for (let i = 0; i < first.shown.length; ++i) {
          if (first.shown[i].some((v, c) => v !== second.shown[i][c])) {
            if (i % 320 < 160) ++left; else ++right;
          }
        }
        assert.ok(side === 'left' ? left > 100 && right === 0 : right > 100 && left === 0,
                  `changed pixels: ${left} left, ${right} right`);
      } finally {
        await context.close();
      }
    });
  }

  test('the chooser switches the edition', async () => {
    const {page, context} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      // It offers every edition the build has, the reference edition first and chosen.
      const offered = await page.locator('#edition option').evaluateAll(
          (options) => options.map((option) => option.value));
      assert.deepEqual(offered, kEditions);
      assert.equal(await page.locator('#edition').inputValue(), kEditions[0]);
      await page.locator('#edition').selectOption('1.3');
      await page.evaluate(() => window.cascadium.ready);
      assert.match(page.url(), /\?edition=1\.3$/);
      assert.equal((await page.evaluate(() => window.cascadium.stats())).particles, 2000);
    } finally {
      await context.close();
    }
  });

  const kTouch = {hasTouch: true, isMobile: true, viewport: {width: 800, height: 600}};
  test('touch buttons stand under the picture', async () => {
    const {page, context} = await openPage('', kTouch);
    try {
      await page.evaluate(() => window.cascadium.ready);
      const buttons = page.locator('#touch-keys button');
      assert.deepEqual(await buttons.allInnerTexts(), ['+', '\u2212', 'Tab', 'Space', 'Esc']);
      const stage = await page.locator('#stage').boundingBox();
      const plus = await buttons.first().boundingBox();
      assert.ok(plus.y >= stage.y + stage.height, 'the buttons are under the picture');
    } finally {
      await context.close();
    }
  });

  // A phone held sideways (Chromium's phones are about 740 x 360 so) and one held upright.
  for (const {name, viewport, beside} of [
    {name: 'in landscape the picture takes the height and the controls stand beside it',
     viewport: {width: 740, height: 360}, beside: true},
    {name: 'upright the controls stay under the picture',
     viewport: {width: 360, height: 740}, beside: false}]) {
    test(name, async () => {
      const {page, context} = await openPage('', {...kTouch, viewport});
      try {
        await page.evaluate(() => window.cascadium.ready);
        const stage = await page.locator('#stage').boundingBox();
        const shown = await page.evaluate(() => {
          const place = window.cascadium.picture();
          const ratio = window.devicePixelRatio || 1;
          return {width: place.width / ratio, height: place.height / ratio};
        });
        for (const what of ['#touch-keys', '#controls']) {
          const box = await page.locator(what).boundingBox();
          assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width + 1 &&
                    box.y + box.height <= viewport.height + 1, `${what} is on the screen`);
          if (beside) assert.ok(box.x >= stage.x + stage.width - 1, `${what} beside the picture`);
          else assert.ok(box.y >= stage.y + stage.height - 1, `${what} under the picture`);
        }
        if (beside) {
          assert.ok(shown.height >= viewport.height - 2,
                    `the picture is ${shown.width} x ${shown.height}`);
        } else {
          assert.ok(shown.width >= viewport.width - 2,
                    `the picture is ${shown.width} x ${shown.height}`);
        }
      } finally {
        await context.close();
      }
    });
  }

  // Space does something in 1.4 alone: the hint bar and the touch buttons show it there only,
  // and follow the chooser.
  test('Space is shown for the editions it works in', async () => {
    const {page, context} = await openPage('?edition=1.3', kTouch);
    try {
      await page.evaluate(() => window.cascadium.ready);
      const shown = () => page.evaluate(() => ({
        touch: [...document.querySelectorAll('#touch-keys button')]
            .filter((button) => button.offsetParent !== null).map((button) => button.innerText),
        hint: document.querySelector('#controls .keys').innerText.replace(/\s+/g, ' ').trim(),
      }));
      for (const [edition, touch, hint] of [
        ['1.3', ['+', '\u2212', 'Tab', 'Esc'], '+ - particles \u00b7 Tab overlay \u00b7 Esc leave'],
        ['1.4', ['+', '\u2212', 'Tab', 'Space', 'Esc'],
         '+ - particles \u00b7 Tab overlay \u00b7 Space smooth \u00b7 Esc leave'],
        ['early', ['+', '\u2212', 'Tab', 'Esc'],
         '+ - particles \u00b7 Tab overlay \u00b7 Esc leave'],
      ]) {
        if (edition !== '1.3') {
          await page.locator('#edition').selectOption(edition);
          await page.evaluate(() => window.cascadium.ready);
        }
        assert.deepEqual(await shown(), {touch, hint}, edition);
      }
    } finally {
      await context.close();
    }
  });

  // Each button tapped twice, in 1.4, where the count starts at 500 and Space is taken.
  const kTouchKeys = [
    {button: '+', holds: () => window.cascadium.stats().particles === 600, what: '600 particles'},
    {button: '\u2212', holds: () => window.cascadium.stats().particles === 400,
     what: '400 particles'},
    {button: 'Tab', holds: () => !window.cascadium.stats().overlay, what: 'the overlay on and off again',
     first: () => window.cascadium.stats().overlay},
    {button: 'Space', holds: () => !window.cascadium.stats().smooth, what: 'smooth on and off again',
     first: () => window.cascadium.stats().smooth},
  ];
  for (const key of kTouchKeys) {
    test(`the touch button ${key.button} types its key: ${key.what}`, async () => {
      const {page, context} = await openPage('', kTouch);
      try {
        await page.evaluate(() => window.cascadium.ready);
        const button = page.locator('#touch-keys button', {hasText: key.button});
        await button.tap();
        if (key.first) await waitForStats(page, key.first, `${key.button} once`);
        await button.tap();
        await waitForStats(page, key.holds, key.what);
        // Held for some frames more: nothing else was typed.
        const at = await page.evaluate(() => window.cascadium.stats().frames);
        await waitForStats(page, (from) => window.cascadium.stats().frames > from, 'later frames', 5000,
                          at + 100);
        assert.ok(await page.evaluate(key.holds), key.what);
        assert.ok(await page.locator('#exit').isHidden());
      } finally {
        await context.close();
      }
    });
  }

  test('the touch button Esc leaves', async () => {
    const {page, context} = await openPage('', kTouch);
    try {
      await page.evaluate(() => window.cascadium.ready);
      await page.locator('#touch-keys button', {hasText: 'Esc'}).tap();
      await page.locator('#exit-text').waitFor({state: 'visible'});
    } finally {
      await context.close();
    }
  });

  // Thousands of keys, each batch no more than the type-ahead queue holds and typed only once
  // the frames have taken the last: every one must reach the demo and its recording.
  test('a live run takes every key of thousands typed', async () => {
    const count = 2500;
    const {page, context, errors} = await openPage('?pace=unthrottled');
    try {
      await page.evaluate(() => window.cascadium.ready);
      const typed = await page.evaluate((count) => new Promise((resolve) => {
        const kBatch = 15;
        let sent = 0;
        let due = Infinity;  // the frame by which the last batch has surely been taken
        let counting = false;
        // The page asks for no frame between an answer and the next animation frame, so the
        // answer after a batch typed here was asked for after its keys: its count is at least
        // that of the frame that took them into the queue.
        window.cascadium.onframe = (stats) => {
          if (counting) {
            due = stats.frames + kBatch;
            counting = false;
            return;
          }
          if (sent > 0 && stats.frames < due) return;
          if (sent === count) {
            window.cascadium.onframe = null;
            resolve(sent);
            return;
          }
          for (let i = 0; i < kBatch && sent < count; ++i, ++sent) {
            window.dispatchEvent(new KeyboardEvent('keydown', {key: 'a', code: 'KeyA'}));
          }
          counting = true;
        };
      }), count);
      assert.equal(typed, count);
      const replay = (await pageReplay(page)).toString();
      assert.equal((replay.match(/^key \d+ a$/gm) ?? []).length, count);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  // The page's presses with Shift, Ctrl and Alt give the PC's codes, as the window's do.
  test('modifiers give the PC keyboard\'s codes', async () => {
    const kPresses = [
      ['Shift+Tab', 'extended 15'], ['Control+Tab', 'extended 148'], ['Alt+Tab', 'extended 165'],
      ['Control+a', 'code 1'], ['Alt+a', 'extended 30'], ['Alt+1', 'extended 120'],
      ['Control+NumpadAdd', 'extended 144'], ['Alt+ArrowUp', 'extended 152'], ['F1', 'f1'],
      ['Shift+F1', 'extended 84'], ['Shift+Equal', '+'],
      ['Control+BracketLeft', 'esc'],  // last: it ends the run
    ];
    const {page, context} = await openPage('?pace=unthrottled');
    try {
      await page.evaluate(() => window.cascadium.ready);
      // One key at a time, so none waits behind another: the next is pressed once the run has
      // taken this one, as its replay shows. Counting frames would not do: unthrottled, the run
      // makes tens of thousands a second, so 30 can pass before the worker reads the press,
      // and after the last press, which ends the run, no more come at all.
      for (const [index, [press, name]] of kPresses.entries()) {
        await page.keyboard.press(press);
        await waitForReplayKeys(page, index + 1, `${press} typed as ${name}`);
      }
      await page.locator('#exit-text').waitFor({state: 'visible'});
      const replay = (await pageReplay(page)).toString();
      const names = [...replay.matchAll(/^key \d+ (.*)$/gm)].map((line) => line[1]);
      assert.deepEqual(names, kPresses.map(([, name]) => name));
    } finally {
      await context.close();
    }
  });

  // The page opens at a pace a person can watch, and the Unthrottled box lets the same run go
  // as fast as the machine allows, as the address then says.
  test('a live run starts at the display\'s refresh; Unthrottled lets it run free', async (t) => {
    const kUnthrottled = 5 * 70;
    const {page, context} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      assert.equal(await page.locator('#unthrottled').isChecked(), false);
      await page.waitForTimeout(2500);
      const paced = (await page.evaluate(() => window.cascadium.stats())).fps;
      const refresh = await page.evaluate(() => new Promise((resolve) => {
        let count = 0;
        const first = performance.now();
        const tick = () => (++count === 60 ? resolve(60000 / (performance.now() - first)) :
                                             requestAnimationFrame(tick));
        requestAnimationFrame(tick);
      }));
      t.diagnostic(`at the refresh: the meter reads ${paced}, the page animates at ` +
                   `${refresh.toFixed(1)} frames a second`);
      assert.ok(paced > 0 && paced <= refresh * 1.25 + 2,
                `the meter reads ${paced} at a refresh of ${refresh.toFixed(1)}`);
      const before = (await page.evaluate(() => window.cascadium.stats())).frames;
      await page.locator('#unthrottled').click();
      assert.match(await page.evaluate(() => location.search), /pace=unthrottled/);
      await page.waitForTimeout(2500);
      const free = await page.evaluate(() => window.cascadium.stats());
      t.diagnostic(`unthrottled: the meter reads ${free.fps}`);
      assert.ok(free.frames > before, 'the same run goes on');
      assert.ok(free.fps > kUnthrottled, `the meter reads ${free.fps}`);
      await page.locator('#unthrottled').click();
      assert.doesNotMatch(await page.evaluate(() => location.search), /pace=/);
    } finally {
      await context.close();
    }
  });

  test('pace=unthrottled checks the box; fps= and scripted runs leave it unavailable', async () => {
    for (const [address, checked, disabled] of [['?pace=unthrottled', true, false],
                                                ['?fps=70', false, true],
                                                ['?clock=36000&frames=10', false, true]]) {
      const {page, context} = await openPage(address);
      try {
        await page.evaluate(() => window.cascadium.ready);
        assert.equal(await page.locator('#unthrottled').isChecked(), checked, address);
        assert.equal(await page.locator('#unthrottled').isDisabled(), disabled, address);
      } finally {
        await context.close();
      }
    }
  });

  test('fps=70 paces the loop', async () => {
    const {page, context} = await openPage('?fps=70');
    try {
      await page.evaluate(() => window.cascadium.ready);
      await page.waitForTimeout(3500);
      const {fps} = await page.evaluate(() => window.cascadium.stats());
      assert.ok(fps >= 69 && fps <= 72, `the meter reads ${fps}`);
    } finally {
      await context.close();
    }
  });
});

// Where the picture stands in a screenshot of the page. The backdrop band runs across the whole
// width of the screen, so the outermost lit pixels of any row give the picture's sides; down the
// middle of the window, the frame's top and bottom lines are the screen's outermost lit rows,
// and where they stand in the screenshot gives the scale of the rows.
// The capture tool in a folder of its own: its exit status, standard output and error, and the
// files the run was given by name (written into the folder before it runs).
function captureIn(args, files = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'cascadium-web-replay-'));
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
    const result = spawnSync(capture, args, {cwd: folder});
    const written = {};
    for (const name of readdirSync(folder)) written[name] = readFileSync(join(folder, name));
    return {status: result.status, stdout: result.stdout.toString(),
            stderr: result.stderr.toString(), files: written};
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// The digests the capture tool prints for a run that writes no file, by dump.
function digestsOf(stdout) {
  const digests = {text: null};
  for (const line of stdout.trim().split('\n')) {
    const [digest, name] = line.split(/\s+/);
    digests[name] = digest;
  }
  return digests;
}

// The page's replay of its run so far, as bytes.
async function pageReplay(page) {
  return Buffer.from(await page.evaluate(async () => [...await window.cascadium.replay()]));
}

// The names of the keys the run's replay has so far, once it has `count` of them.
async function waitForReplayKeys(page, count, what, timeout = 5000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const replay = (await pageReplay(page)).toString();
    const names = [...replay.matchAll(/^key \d+ (.*)$/gm)].map((line) => line[1]);
    if (names.length >= count) return names;
    if (Date.now() > deadline) {
      throw new Error(`${what}: the replay has ${names.length} keys (${names.join(', ')})`);
    }
    await page.waitForTimeout(10);
  }
}

// A file dropped on the picture, as a user drags one from a file manager.
function dropFile(page, name, bytes) {
  return page.evaluate(({name, bytes}) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], name));
    const stage = document.getElementById('stage');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      stage.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                cancelable: true}));
    }
  }, {name, bytes: [...bytes]});
}

async function messageShown(page) {
  await page.locator('#message').waitFor({state: 'visible', timeout: 10000});
  return page.locator('#message').innerText();
}

describe('replays', () => {
  const script = {edition: '1.3', clock: '36000', frames: 2500, keys: '5:+,40:tab,1500:-,2400:esc'};
  const recorded = captureIn(['--clock', script.clock, '--frames', String(script.frames),
                              '--edition', script.edition, '--keys', script.keys,
                              '--record', 'run.replay']);

  test('a scripted run\'s replay is the capture tool\'s --record file', async () => {
    assert.equal(recorded.status, 0, recorded.stderr);
    const {page, context, errors} = await openPage(query(script));
    try {
      await page.evaluate(() => window.cascadium.ready);
      assert.ok((await pageReplay(page)).equals(recorded.files['run.replay']));
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('a live run saved with Save replay checks out in the capture tool and plays back in ' +
       'the page to the same bytes', async () => {
    const {page, context, errors} = await openPage('?pace=unthrottled');
    let saved;
    try {
      await page.evaluate(() => window.cascadium.ready);
      for (const key of ['+', '+', 'Tab', ' ', '-', 'a', 'ArrowUp']) await page.keyboard.press(key);
      await waitForStats(page, () => window.cascadium.stats().frames > 3000, '3000 frames');
      const [download] = await Promise.all([page.waitForEvent('download'),
                                            page.locator('#save-replay').click()]);
      assert.equal(download.suggestedFilename(), 'cascadium-1.4.replay');
      saved = readFileSync(await download.path());
      assert.match(saved.toString(), /^cascadium-replay 1\nedition 1\.4\n/);
      assert.match(saved.toString(), /\nkey \d+ tab\n/);
      assert.match(saved.toString(), /\ncheck 3000 flow [0-9a-f]{8} particles [0-9a-f]{8}\n/);
    } finally {
      await context.close();
    }
    const checked = captureIn(['--replay', 'live.replay'], {'live.replay': saved});
    assert.equal(checked.status, 0, checked.stderr);
    assert.equal(checked.stderr, '');

    // Played back at its recorded pace, to its end, where the exit screen follows as after a
    // window closed.
    const played = await openPage('');
    try {
      await played.page.evaluate(() => window.cascadium.ready);
      await played.page.locator('#play-replay').setInputFiles(
          {name: 'live.replay', mimeType: 'text/plain', buffer: saved});
      await played.page.locator('#exit-text').waitFor({state: 'visible', timeout: 20000});
      assert.deepEqual(await pageDigests(played.page), digestsOf(checked.stdout));
      assert.ok(await played.page.locator('#message').isHidden());
      assert.deepEqual(played.errors, []);
    } finally {
      await played.context.close();
    }
    assert.deepEqual(errors, []);
  });

  // Save replay names its file after the run's edition, whichever it is.
  for (const edition of kEditions) {
    test(`Save replay in ${edition} saves cascadium-${edition}.replay`, async () => {
      const {page, context} = await openPage(`?edition=${edition}`);
      try {
        await page.evaluate(() => window.cascadium.ready);
        await page.keyboard.press('Tab');
        await waitForStats(page, () => window.cascadium.stats().overlay, 'the overlay');
        const [download] = await Promise.all([page.waitForEvent('download'),
                                              page.locator('#save-replay').click()]);
        assert.equal(download.suggestedFilename(), `cascadium-${edition}.replay`);
        const saved = readFileSync(await download.path()).toString();
        assert.equal(saved.split('\n')[1], `edition ${edition}`);
        assert.match(saved, /\nkey \d+ tab\n/);
      } finally {
        await context.close();
      }
    });
  }

  const kTampered = [
    {name: 'a check line changed', file: 'run.replay',
     change: (text) => text.replace(/\ncheck 1000 flow [0-9a-f]{8}/, '\ncheck 1000 flow 0badc0de')},
    {name: 'a key moved one frame', file: 'run.replay',
     change: (text) => text.replace('\nkey 1500 -\n', '\nkey 1501 -\n')},
    {name: 'the end line changed', file: 'run.replay',
     change: (text) => text.replace(/ screen [0-9a-f]{64}\n$/, ' screen ' + 'e'.repeat(64) + '\n')},
    {name: 'a file that is no replay', file: 'notes.txt', change: () => 'shopping list\n'},
    {name: 'a truncated file', file: 'run.replay', change: (text) => text.slice(0, 300)},
  ];
  for (const tampered of kTampered) {
    test(`${tampered.name}, dropped on the picture, gets the capture tool's line`, async () => {
      const bytes = Buffer.from(tampered.change(recorded.files['run.replay'].toString()));
      assert.ok(!bytes.equals(recorded.files['run.replay']));
      const checked = captureIn(['--replay', tampered.file], {[tampered.file]: bytes});
      assert.notEqual(checked.status, 0);
      const line = checked.stderr.replace(/^cascadium-capture: /, '').trimEnd();
      const {page, context, errors} = await openPage('?fps=10000');
      try {
        await page.evaluate(() => window.cascadium.ready);
        await dropFile(page, tampered.file, bytes);
        assert.equal(await messageShown(page), 'cascadium: ' + line);
        assert.equal(await page.evaluate(() => window.cascadium.ready.then(
            () => 'settled', (error) => error.message)), line);
        assert.deepEqual(errors, [], 'a refused file raises no unhandled rejection');
      } finally {
        await context.close();
      }
    });
  }
});

// A recording's clock lines from frame `from` on moved by `shift` hundredths. The clock is read
// only by the frame-rate meter, which these runs do not show, so the replay still checks out,
// with a step in its clock where the change begins.
function shiftedClock(text, from, shift) {
  let readings = 0;
  return text.replace(/^clock (\d+)\.(\d\d) (\d+)$/gm, (line, seconds, hundredths, count) => {
    let at = Number(seconds) * 100 + Number(hundredths);
    // Frame f reads the (f + 2)nd reading.
    if (readings + 2 > from) at = (at + shift + 8640000) % 8640000;
    readings += Number(count);
    return `clock ${Math.floor(at / 100)}.${String(at % 100).padStart(2, '0')} ${count}`;
  });
}

const kEndOfZeros = 'end 1 esc no flow ' + '0'.repeat(64) + ' particles ' + '0'.repeat(64) +
                    ' screen ' + '0'.repeat(64) + '\n';

describe('replay pacing', () => {
  const recorded = captureIn(['--clock', '36000', '--frames', '300', '--frame-time', '0.01',
                              '--keys', '5:+,200:space', '--record', 'run.replay']);
  const kSteps = [
    {name: 'steps back an hour, as summer time ends', shift: -360000},
    {name: 'steps back a hundredth', shift: -2},
    {name: 'steps forward an hour, as summer time starts', shift: 360000},
  ];
  for (const step of kSteps) {
    test(`a recording whose clock ${step.name} plays to its end at its pace`, async () => {
      assert.equal(recorded.status, 0, recorded.stderr);
      const bytes = Buffer.from(shiftedClock(recorded.files['run.replay'].toString(), 241,
                                             step.shift));
      assert.ok(!bytes.equals(recorded.files['run.replay']));
      const checked = captureIn(['--replay', 'stepped.replay'], {'stepped.replay': bytes});
      assert.equal(checked.status, 0, checked.stderr);
      const {page, context, errors} = await openPage('');
      try {
        await page.evaluate(() => window.cascadium.ready);
        await dropFile(page, 'stepped.replay', bytes);
        await page.locator('#exit-text').waitFor({state: 'visible', timeout: 20000});
        assert.deepEqual(await pageDigests(page), digestsOf(checked.stdout));
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  const kDiverging = [
    {name: 'a three-line clock that goes back',
     text: 'cascadium-replay 1\nedition 1.4\nclock 36000.00 1\nclock 36000.01 1\n' +
           'clock 36000.00 1\n' + kEndOfZeros},
    {name: 'a clock an hour back at its second reading',
     text: 'cascadium-replay 1\nedition 1.4\nclock 36000.00 1\nclock 32400.00 2\n' + kEndOfZeros},
  ];
  for (const diverging of kDiverging) {
    test(`${diverging.name}, played at its pace, gets the capture tool's line at once`, async () => {
      const checked = captureIn(['--replay', 'back.replay'], {'back.replay': diverging.text});
      assert.equal(checked.status, 1);
      const line = checked.stderr.replace(/^cascadium-capture: /, '').trimEnd();
      const {page, context, errors} = await openPage('');
      try {
        await page.evaluate(() => window.cascadium.ready);
        await dropFile(page, 'back.replay', Buffer.from(diverging.text));
        assert.equal(await messageShown(page), 'cascadium: ' + line);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

describe('large replay files', () => {
  // 256 MiB of sound clock lines, built in the page from one repeated piece.
  const kPieces = 256;
  const kPiece = 'clock 36000.00 1\nclock 36000.01 1\n'.repeat(1 << 15);
  const kHead = 'cascadium-replay 1\nedition 1.4\n';

  test('a replay file of 256 MiB is read in pieces and gets the capture tool\'s line', async () => {
    const checked = captureIn(['--replay', 'large.replay'],
                              {'large.replay': kHead + kPiece.repeat(kPieces) + kEndOfZeros});
    assert.equal(checked.status, 1);
    const line = checked.stderr.replace(/^cascadium-capture: /, '').trimEnd();
    const {page, context, errors} = await openPage('?fps=10000');
    try {
      await page.evaluate(() => window.cascadium.ready);
      await page.evaluate(({head, piece, pieces, end}) => {
        const file = new File([head, ...Array(pieces).fill(piece), end], 'large.replay');
        const transfer = new DataTransfer();
        transfer.items.add(file);
        const stage = document.getElementById('stage');
        for (const type of ['dragenter', 'dragover', 'drop']) {
          stage.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                    cancelable: true}));
        }
      }, {head: kHead, piece: kPiece, pieces: kPieces, end: kEndOfZeros});
      await page.locator('#message').waitFor({state: 'visible', timeout: 60000});
      assert.equal(await page.locator('#message').innerText(), 'cascadium: ' + line);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

async function measurePicture(page) {
  const shot = await page.screenshot();
  return page.evaluate(async (png) => {
    const lit = (r, g, b) => r + g + b > 60;
    const screen = window.cascadium.screen();
    const palette = window.cascadium.palette();
    const litIndex = (i) => lit(...[0, 1, 2].map((c) => Math.floor(palette[i * 3 + c] * 255 / 63)));
    // The columns whose lit rows reach furthest apart, and the middle one of them.
    let reach = -1;
    let columns = [];
    let rows = null;
    for (let x = 0; x < 320; ++x) {
      let first = -1;
      let last = -1;
      for (let y = 0; y < 200; ++y) {
        if (!litIndex(screen[y * 320 + x])) continue;
        if (first < 0) first = y;
        last = y;
      }
      if (last - first > reach) {
        reach = last - first;
        columns = [];
        rows = {first, last};
      }
      if (last - first === reach) columns.push(x);
    }
    const column = columns[Math.floor(columns.length / 2)];

    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const {data, width} = context.getImageData(0, 0, bitmap.width, bitmap.height);
    const ratio = bitmap.width / window.innerWidth;
    const box = document.getElementById('stage').getBoundingClientRect();
    const stage = {left: Math.round(box.left * ratio), top: Math.round(box.top * ratio),
                   right: Math.round(box.right * ratio), bottom: Math.round(box.bottom * ratio)};
    const shotLit = (x, y) => {
      const at = (y * width + x) * 4;
      return lit(data[at], data[at + 1], data[at + 2]);
    };
    let left = Infinity;
    let right = -1;
    for (let y = stage.top; y < stage.bottom; ++y) {
      for (let x = stage.left; x < stage.right; ++x) {
        if (!shotLit(x, y)) continue;
        left = Math.min(left, x);
        right = Math.max(right, x);
      }
    }
    const pictureWidth = right - left + 1;
    const x = Math.floor(left + (column + 0.5) * pictureWidth / 320);
    let top = -1;
    let bottom = -1;
    for (let y = stage.top; y < stage.bottom; ++y) {
      if (!shotLit(x, y)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    const pictureHeight = (bottom - top + 1) * 200 / (rows.last - rows.first + 1);
    const pictureTop = top - rows.first * pictureHeight / 200;
    // In the page's own pixels, from the stage's corner.
    // Where the page says it drew the picture, in the canvas's pixels, which are the device's.
    const reported = window.cascadium.picture();
    const device = window.devicePixelRatio;
    return {left: (left - stage.left) / ratio, top: (pictureTop - stage.top) / ratio,
            width: pictureWidth / ratio, height: pictureHeight / ratio,
            stageWidth: box.width, stageHeight: box.height,
            reported: {left: reported.x / device, top: reported.y / device,
                       width: reported.width / device, height: reported.height / device}};
  }, shot.toString('base64'));
}

// 4:3, centred, and as large as the stage allows: one side fills it; and where the page says.
function assertDisplayShape(picture, what) {
  const message = `${what}: ${JSON.stringify(picture)}`;
  assert.ok(Math.abs(picture.width / picture.height - 4 / 3) < 0.015, message);
  assert.ok(Math.abs(picture.left - (picture.stageWidth - picture.width) / 2) <= 2, message);
  assert.ok(Math.abs(picture.top - (picture.stageHeight - picture.height) / 2) <= 2, message);
  assert.ok(Math.abs(picture.width - picture.stageWidth) <= 2 ||
            Math.abs(picture.height - picture.stageHeight) <= 2, message);
  // The page's own account of the place, which the canvas read-backs rely on, is the one seen.
  for (const side of ['left', 'top', 'width', 'height']) {
    assert.ok(Math.abs(picture.reported[side] - picture[side]) <= 2, `${message}: ${side}`);
  }
}

// What ffprobe reads of a video file: its container, its video stream's codec and size, and how
// long it runs, from the header if the file says so, else from its last frame's time.
function probeVideo(file) {
  const probe = spawnSync('ffprobe', ['-v', 'error', '-show_entries',
                                      'format=format_name,duration:stream=codec_type,codec_name,width,height',
                                      '-of', 'json', file], {encoding: 'utf8'});
  assert.equal(probe.status, 0, `ffprobe ${file}: ${probe.stderr}`);
  const info = JSON.parse(probe.stdout);
  const packets = spawnSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
                                        'packet=pts_time', '-of', 'csv=p=0', file],
                            {encoding: 'utf8'});
  assert.equal(packets.status, 0, packets.stderr);
  const times = packets.stdout.trim().split('\n').map(Number).filter(Number.isFinite);
  const stated = Number(info.format.duration);
  return {format: info.format.format_name, streams: info.streams, frames: times.length,
          duration: Number.isFinite(stated) ? stated : Math.max(...times)};
}

describe('Record video', () => {
  test('records the live picture as a WebM that ffprobe reads, as long as the time recorded',
       async (t) => {
    const {page, context, errors} = await openPage('?edition=1.3', {acceptDownloads: true});
    const folder = mkdtempSync(join(tmpdir(), 'cascadium-web-video-'));
    try {
      await page.evaluate(() => window.cascadium.ready);
      const button = page.locator('#record-video');
      assert.equal(await button.textContent(), 'Record video');
      await button.click();
      const started = await page.evaluate(() => performance.now());
      assert.equal(await button.textContent(), 'Stop recording');
      await page.keyboard.press('Tab');
      await page.waitForTimeout(3000);
      const [download, stopped] = await Promise.all([
        page.waitForEvent('download'),
        button.click().then(() => page.evaluate(() => performance.now()))]);
      assert.equal(await button.textContent(), 'Record video');
      assert.equal(download.suggestedFilename(), 'cascadium-1.3.webm');
      const file = join(folder, 'recorded.webm');
      await download.saveAs(file);
      const recorded = (stopped - started) / 1000;
      const video = probeVideo(file);
      t.diagnostic(`recorded ${recorded.toFixed(2)} s: ${video.duration.toFixed(2)} s in the ` +
                   `file, ${video.frames} frames, ${statSync(file).size} bytes`);
      assert.match(video.format, /webm|matroska/);
      const stream = video.streams.find((s) => s.codec_type === 'video');
      assert.ok(stream, JSON.stringify(video.streams));
      assert.match(stream.codec_name, /^vp[89]$/);
      const size = await page.evaluate(() => {
        const view = document.getElementById('picture');
        return {width: view.width, height: view.height};
      });
      assert.deepEqual({width: stream.width, height: stream.height}, size);
      assert.ok(video.frames > 10, `${video.frames} frames`);
      assert.ok(Math.abs(video.duration - recorded) <= 0.1 * recorded,
                `${video.duration} s in the file, ${recorded} s recorded`);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      rmSync(folder, {recursive: true, force: true});
    }
  });
});

// Each way the page runs, under its Content-Security-Policy: what it refuses is reported to the
// page as an event, which each case collects from before the page's first script.
describe('the page runs under its Content-Security-Policy', () => {
  const kModes = [
    {name: 'a live run', address: '', act: async (page) => {
      await page.keyboard.press('Tab');
      await waitForStats(page, () => window.cascadium.stats().frames > 30, '30 frames');
    }},
    {name: 'a live run on a touch screen', address: '', options: {hasTouch: true, isMobile: true},
     act: async (page) => {
       await page.locator('#touch-keys button').first().tap();
       await waitForStats(page, () => window.cascadium.stats().frames > 30, '30 frames');
     }},
    {name: 'an unthrottled run', address: '?pace=unthrottled&edition=1.2', act: async (page) => {
      await waitForStats(page, () => window.cascadium.stats().frames > 1000, '1000 frames');
    }},
    {name: 'a scripted run', address: '?clock=36000&frames=200&keys=1:tab,150:esc&edition=early',
     act: async (page) => assert.notEqual(await page.evaluate(() => window.cascadium.text()), null)},
    {name: 'the exit screen and Start again', address: '?edition=1.3', act: async (page) => {
      await page.keyboard.press('Escape');
      await page.locator('#restart').click();
      await waitForStats(page, () => window.cascadium.stats().frames > 30, '30 frames');
    }},
    {name: 'a replay saved and played', address: '?pace=unthrottled', act: async (page) => {
      await waitForStats(page, () => window.cascadium.stats().frames > 200, '200 frames');
      const bytes = await page.evaluate(async () => [...await window.cascadium.replay()]);
      await page.evaluate((b) => window.cascadium.play(new Uint8Array(b), 'saved.replay'), bytes);
    }},
    {name: 'a video recorded', address: '?aspect=1:1&integer=1', act: async (page) => {
      await page.locator('#record-video').click();
      await waitForStats(page, () => window.cascadium.stats().frames > 30, '30 frames');
      await Promise.all([page.waitForEvent('download'), page.locator('#record-video').click()]);
    }},
  ];
  for (const {name, address, options, act} of kModes) {
    test(name, async () => {
      const context = await browser.newContext({viewport: {width: 1280, height: 720},
                                                acceptDownloads: true, ...options});
      await context.addInitScript(() => {
        window.refused = [];
        document.addEventListener('securitypolicyviolation', (event) => {
          window.refused.push(`${event.violatedDirective}: ${event.blockedURI}`);
        });
      });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      try {
        await page.goto(served.origin + '/' + address);
        const policy = await page.locator('meta[http-equiv=Content-Security-Policy]')
            .getAttribute('content');
        assert.match(policy, /default-src 'none'/);
        await page.evaluate(() => window.cascadium.ready);
        await act(page);
        await page.evaluate(() => navigator.serviceWorker.ready);
        assert.deepEqual(await page.evaluate(() => window.refused), []);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  test('a script the page did not bring is refused', async () => {
    const {page, context} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      const ran = await page.evaluate(() => new Promise((resolve) => {
        window.injected = false;
        document.addEventListener('securitypolicyviolation', (event) => {
          if (event.violatedDirective.startsWith('script-src')) resolve(window.injected);
        });
        const markup = document.createElement('div');
        markup.innerHTML = '<img src="no-such-picture.png" onerror="window.injected = true">';
        document.body.append(markup);
      }));
      assert.equal(ran, false);
    } finally {
      await context.close();
    }
  });
});

describe('an installable page that runs offline', () => {
  test('a load asks for nothing the site lacks, its icon included', async () => {
    const context = await browser.newContext({viewport: {width: 1280, height: 720}});
    const page = await context.newPage();
    const missing = [];
    page.on('response', (response) => {
      if (response.status() >= 400) missing.push(`${response.status()} ${response.url()}`);
    });
    try {
      await page.goto(served.origin + '/');
      await page.evaluate(() => window.cascadium.ready);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const icon = await page.evaluate(() => document.querySelector('link[rel=icon]').href);
      const fetched = await page.evaluate((address) => fetch(address).then((r) => r.status), icon);
      assert.equal(fetched, 200);
      assert.deepEqual(missing, []);
    } finally {
      await context.close();
    }
  });

  test('Chromium finds no installability errors, and the manifest\'s icons are there', async () => {
    // A browser context of the tests' own is incognito, where nothing is installable: this one
    // has a profile on disk, as a user's browser has.
    const profile = mkdtempSync(join(tmpdir(), 'cascadium-web-profile-'));
    const context = await chromium.launchPersistentContext(profile, {executablePath: findChromium()});
    try {
      const page = context.pages()[0] ?? await context.newPage();
      await page.goto(served.origin + '/');
      await page.evaluate(() => window.cascadium.ready);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const session = await context.newCDPSession(page);
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = JSON.parse(readFileSync(join(site, 'cascadium.webmanifest'), 'utf8'));
      assert.ok(manifest.icons.some((icon) => Number(icon.sizes.split('x')[0]) >= 144));
      for (const icon of manifest.icons) {
        const bytes = readFileSync(join(site, icon.src));
        assert.equal(bytes.subarray(1, 4).toString(), 'PNG', icon.src);
        assert.equal(`${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`, icon.sizes, icon.src);
      }
    } finally {
      await context.close();
      rmSync(profile, {recursive: true, force: true});
    }
  });

  test('the service worker keeps every file of the site', () => {
    const worker = readFileSync(join(site, 'cascadium-offline.js'), 'utf8');
    const kept = JSON.parse(worker.match(/const kSite = (\[[^\]]*\])/)[1].replace(/'/g, '"'));
    // The service worker's own script is the browser's to keep.
    const files = readdirSync(site).filter((name) => name !== 'cascadium-offline.js');
    assert.deepEqual(kept.filter((name) => name !== './').sort(), files.sort());
  });

  test('a reload with the browser offline shows the cascade', async () => {
    const {page, context, errors} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
      await context.setOffline(true);
      assert.equal(await page.evaluate(() => navigator.onLine), false);
      await page.reload();
      await page.evaluate(() => window.cascadium.ready);
      await waitForStats(page, () => window.cascadium.stats().frames > 30, '30 frames offline');
      const shown = await readBack(page);
      assert.equal(misdrawn(shown), 0);
      assert.ok(new Set(shown.screen).size > 8, 'a screen of many colours');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('the picture keeps the display\'s shape', () => {
  test('at every window size, and in fullscreen and out', async () => {
    const {page, context} = await openPage('?clock=36000&frames=50');
    try {
      await page.evaluate(() => window.cascadium.ready);
      for (const [width, height] of [[1280, 720], [700, 900], [500, 260], [1600, 1000]]) {
        await page.setViewportSize({width, height});
        await page.waitForTimeout(100);
        assertDisplayShape(await measurePicture(page), `${width} x ${height}`);
      }
      await page.setViewportSize({width: 1024, height: 700});
      await page.locator('#fullscreen').click();
      await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
      await page.waitForTimeout(100);
      const full = await measurePicture(page);
      assertDisplayShape(full, 'fullscreen');
      assert.equal(full.stageHeight, 700, 'the stage covers the screen');
      await page.locator('#stage').dblclick();
      await page.waitForFunction(() => document.fullscreenElement === null);
      await page.waitForTimeout(100);
      assertDisplayShape(await measurePicture(page), 'fullscreen left by a double-click');
      await page.locator('#stage').dblclick();
      await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    } finally {
      await context.close();
    }
  });
});

// Where the picture must stand for aspect= and integer=, worked out here from the view's size in
// the device's pixels, and given in the page's.
async function expectedPlace(page, square, whole) {
  const {width, height, ratio} = await page.evaluate(() => {
    const view = document.getElementById('picture');
    return {width: view.width, height: view.height, ratio: window.devicePixelRatio};
  });
  const unit = square ? [320, 200] : [320, 240];
  const times = Math.min(Math.floor(width / unit[0]), Math.floor(height / unit[1]));
  let w;
  let h;
  if (whole && times >= 1) {
    [w, h] = [unit[0] * times, unit[1] * times];
  } else {
    const shape = square ? 8 / 5 : 4 / 3;
    [w, h] = width / height >= shape ? [height * shape, height] : [width, width / shape];
  }
  return {left: (width - w) / 2 / ratio, top: (height - h) / 2 / ratio, width: w / ratio,
          height: h / ratio};
}

describe('the picture takes the shape the address asks for', () => {
  const kShapes = [
    {address: '&aspect=1:1', square: true, whole: false},
    {address: '&integer', square: false, whole: true},
    {address: '&aspect=1:1&integer=1', square: true, whole: true},
    {address: '&aspect=4:3', square: false, whole: false},
  ];
  for (const shape of kShapes) {
    test(shape.address, async () => {
      const {page, context} = await openPage('?clock=36000&frames=50' + shape.address);
      try {
        await page.evaluate(() => window.cascadium.ready);
        for (const [width, height] of [[1280, 720], [700, 900], [1600, 1000]]) {
          await page.setViewportSize({width, height});
          await page.waitForTimeout(100);
          const measured = await measurePicture(page);
          const expected = await expectedPlace(page, shape.square, shape.whole);
          const message = `${width} x ${height}: ${JSON.stringify(measured)}, expected ` +
                          JSON.stringify(expected);
          for (const side of ['left', 'top', 'width', 'height']) {
            assert.ok(Math.abs(measured[side] - expected[side]) <= 2, `${message}: ${side}`);
            assert.ok(Math.abs(measured.reported[side] - expected[side]) <= 2,
                      `${message}: reported ${side}`);
          }
        }
      } finally {
        await context.close();
      }
    });
  }

  test('the Shape and Whole scale controls change it as the run goes on', async () => {
    const {page, context} = await openPage('');
    try {
      await page.evaluate(() => window.cascadium.ready);
      await page.locator('#aspect').selectOption('1:1');
      assert.match(await page.evaluate(() => location.search), /aspect=1:1/);
      let place = await page.evaluate(() => window.cascadium.picture());
      assert.ok(Math.abs(place.width / place.height - 1.6) < 0.01, JSON.stringify(place));
      const frames = (await page.evaluate(() => window.cascadium.stats())).frames;
      await page.locator('#integer').click();
      assert.match(await page.evaluate(() => location.search), /integer=1/);
      place = await page.evaluate(() => window.cascadium.picture());
      assert.equal(place.width % 320, 0, JSON.stringify(place));
      assert.equal(place.height, place.width / 320 * 200, JSON.stringify(place));
      await waitForStats(page, (from) => window.cascadium.stats().frames > from, 'the same run', 5000,
                        frames);
    } finally {
      await context.close();
    }
  });
});

test('the page shows the release the capture tool names', async () => {
  const version = spawnSync(capture, ['--version'], {encoding: 'utf8'}).stdout.split(' ')[1];
  assert.match(version, /^[0-9]+\.[0-9]+\.[0-9]+$/);
  const {page, context} = await openPage('?clock=36000&frames=5');
  try {
    assert.equal(await page.textContent('#version'), `Cascadium ${version}`);
  } finally {
    await context.close();
  }
});

describe('the page names its edition', () => {
  for (const [edition, title] of [['1.4', 'Cascadium 1.4'], ['1.3', 'Cascadium 1.3'],
                                  ['early', 'Cascadium']]) {
    test(`edition=${edition} is titled ${title}`, async () => {
      const {page, context} = await openPage(`?edition=${edition}&clock=36000&frames=5`);
      try {
        await page.evaluate(() => window.cascadium.ready);
        assert.equal(await page.title(), title);
      } finally {
        await context.close();
      }
    });
  }
});

describe('figures', () => {
  test('the whole site is at most 300 KB, 120 KB gzip-compressed', (t) => {
    let raw = 0;
    let compressed = 0;
    for (const name of readdirSync(site)) {
      const bytes = readFileSync(join(site, name));
      raw += bytes.length;
      compressed += gzipSync(bytes, {level: 9}).length;
    }
    t.diagnostic(`site: ${raw} bytes, ${compressed} gzip-compressed`);
    assert.ok(raw <= kSiteLimit, `${raw} bytes`);
    assert.ok(compressed <= kSiteGzipLimit, `${compressed} bytes compressed`);
  });

  test('the first frame is on the canvas within 250 ms of the load event', async (t) => {
    const delays = [];
    for (let i = 0; i < 5; ++i) {
      const {page, context} = await openPage('');
      try {
        await page.evaluate(() => window.cascadium.ready);
        delays.push(await page.evaluate(() => window.cascadium.timing.firstFrame -
            performance.getEntriesByType('navigation')[0].loadEventStart));
      } finally {
        await context.close();
      }
    }
    delays.sort((a, b) => a - b);
    const median = delays[2];
    t.diagnostic(`first frame after the load event: median ${median.toFixed(1)} ms of ` +
                 delays.map((d) => d.toFixed(1)).join(', '));
    assert.ok(median <= kFirstFrameLimitMs, `${median} ms`);
  });

  // Both rates are taken well into the run, where the cascade has settled (a run's first frames
  // are lighter or heavier, as particles start over the field or at the spout), and each is the
  // best of several, as the machine may be busy with others: the native tool's over 50000
  // frames, the page's meter over its intervals of just over a second each. How near the page
  // comes to the native tool is a figure for the log, not a pass or a fail: on a shared machine
  // it swings with whatever else runs. What holds whatever else runs is that the live loop is
  // unthrottled, far above any display's refresh rate.
  test('the live loop runs unthrottled in every edition (its rate and the native tool\'s in ' +
       'the log)', async (t) => {
    const kUnthrottled = 5 * 70;
    for (const edition of kEditions) {
      const frames = 50000;
      let native = 0;
      for (let i = 0; i < 3; ++i) {
        const started = process.hrtime.bigint();
        const result = spawnSync(capture, ['--clock', '36000', '--frames', String(frames),
                                           '--edition', edition]);
        const seconds = Number(process.hrtime.bigint() - started) / 1e9;
        assert.equal(result.status, 0);
        native = Math.max(native, frames / seconds);
      }
      const {page, context} = await openPage(`?edition=${edition}&pace=unthrottled`);
      try {
        await page.evaluate(() => window.cascadium.ready);
        let fps = 0;
        await page.waitForTimeout(2500);
        for (let i = 0; i < 4; ++i) {
          fps = Math.max(fps, (await page.evaluate(() => window.cascadium.stats())).fps);
          await page.waitForTimeout(1100);
        }
        t.diagnostic(`${edition}: page ${fps} frames a second, native capture tool ` +
                     `${native.toFixed(0)} (${(fps / native * 100).toFixed(0)} %)`);
        assert.ok(fps > kUnthrottled,
                  `${edition} at ${fps} frames a second, not above ${kUnthrottled}`);
      } finally {
        await context.close();
      }
    }
  });
});
