// The chord finder page in Debian's headless chromium, driven by playwright-core: against
// the static site on the WebAssembly engine (TAVRILO_SITE, the folder the wasm build writes,
// served as plain files with no API behind them), else against the real `tavrilo serve`
// (TAVRILO_PROGRAM), on a free loopback port either way. TAVRILO_SHOTS, when set, is a folder
// for screenshots. Run as `node page.test.mjs`; exits 77 (skipped) without a browser.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {existsSync, mkdirSync} from 'node:fs';
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, normalize} from 'node:path';

const browserPath = process.env.TAVRILO_CHROMIUM || '/usr/bin/chromium';
const program = process.env.TAVRILO_PROGRAM;
const site = process.env.TAVRILO_SITE;
const shots = process.env.TAVRILO_SHOTS;

let playwright;
try {
  playwright = await import('playwright-core');
} catch (e) {
  playwright = null;
}
if (site && !existsSync(join(site, 'tavrilo', 'tavrilo_engine.wasm'))) {
  console.log('skipped: no static site in ' + site + ' (cmake --build --preset wasm)');
  process.exit(77);
}
if (!playwright || !existsSync(browserPath) || !(program || site)) {
  console.log('skipped: needs playwright-core (npm ci), ' + browserPath +
              ' and TAVRILO_PROGRAM or TAVRILO_SITE');
  process.exit(77);
}

let server;
let base;
let browser;

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm',
};

// Files and nothing else, as any static host serves them.
function serveFiles(folder) {
  const files = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(folder, path.endsWith('/') ? path + 'index.html' : path);
    try {
      if (!file.startsWith(folder)) throw new Error('outside');
      const body = await readFile(file);
      response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'});
      response.end(body);
    } catch (e) {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => files.listen(0, '127.0.0.1', () => {
    resolve({files, address: 'http://127.0.0.1:' + files.address().port + '/'});
  }));
}

before(async () => {
  if (site) {
    const {files, address} = await serveFiles(normalize(site + '/'));
    server = files;
    base = address;
  } else {
    server = spawn(program, ['serve', '--port', '0'], {stdio: ['ignore', 'pipe', 'inherit']});
    base = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error('no address from serve: ' + out)), 30000);
      server.stdout.on('data', (data) => {
        out += data;
        const match = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
        if (match) {
          clearTimeout(timer);
          resolve(match[0]);
        }
      });
      server.on('exit', (code) => reject(new Error('serve exited with ' + code)));
    });
  }
  browser = await playwright.chromium.launch({
    executablePath: browserPath,
    args: ['--no-sandbox', '--disable-gpu'],
  });
  if (shots) mkdirSync(shots, {recursive: true});
});

after(async () => {
  if (browser) await browser.close();
  if (server && site) server.close();
  else if (server) server.kill('SIGTERM');
});

async function openPage(query = '', viewport = {width: 1200, height: 900}, prepare = null) {
  const context = await browser.newContext({viewport});
  const page = await context.newPage();
  if (prepare) await prepare(page);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // Nothing may leave the machine: every request goes to the server under test, and the
  // static site asks no API.
  page.on('request', (request) => {
    if (!request.url().startsWith(base) && !request.url().startsWith('data:')) {
      problems.push('request to ' + request.url());
    } else if (site && request.url().startsWith(base + 'api/')) {
      problems.push('API request ' + request.url());
    }
  });
  await page.goto(base + query);
  // The page is ready once it has listed the instruments; a test that races it says so.
  if (!prepare) await page.waitForSelector('#instrument option', {state: 'attached'});
  return {page, problems};
}

function captions(page) {
  return page.locator('#grid figure figcaption').allTextContents();
}

// Waits until the diagrams differ from `before` (and there are some).
async function diagramsChange(page, before) {
  await page.waitForFunction((old) => {
    const now = [...document.querySelectorAll('#grid figcaption')].map((c) => c.textContent);
    return now.length > 0 && JSON.stringify(now) !== old;
  }, JSON.stringify(before));
  return captions(page);
}

// Waits until the page shows the answer for `chord` itself, not for a prefix typed on the
// way to it (a slow machine may search between two keys).
async function answered(page, chord) {
  await page.waitForFunction((c) => {
    const status = document.querySelector('#status').textContent;
    return status.startsWith(c + ' · ') || status.startsWith(c + ': ');
  }, chord);
  return captions(page);
}

async function shot(page, name) {
  if (shots) {
    await page.screenshot({path: shots + '/' + (site ? 'site-' : 'serve-') + name + '.png', fullPage: true});
  }
}

// The search the page makes, asked of the engine it runs on.
function engineSearch(page, chord, options) {
  return page.evaluate(async ([c, o, onSite]) => {
    if (onSite) {
      const tavrilo = await import('./tavrilo/index.js');
      return tavrilo.search(c, o).fingerings.map((f) => f.notation);
    }
    const p = new URLSearchParams({chord: c});
    for (const [k, v] of Object.entries(o)) {
      if (k === 'rules') for (const r of v) p.append('rule', r);
      else p.set(k, String(v));
    }
    return (await (await fetch('api/search?' + p)).json()).fingerings.map((f) => f.notation);
  }, [chord, options, Boolean(site)]);
}

test('typing Am7 searches as you type and shows the diagrams, the chart shape first', async () => {
  const {page, problems} = await openPage();
  await page.locator('#chord').pressSequentially('Am7', {delay: 40});
  const found = await answered(page, 'Am7');
  assert.equal(found[0], '[X 0R 2 0 1 0]');
  assert.equal(await page.locator('#grid figure').count(), found.length);
  assert.equal(await page.locator('#grid figure svg').count(), found.length);
  assert.match(await page.locator('#status').textContent(), /^Am7 · minor seventh · 1, ♭3, \(5\), ♭7 · \d+ fingerings/);
  assert.match(page.url(), /\?chord=Am7$/);
  await shot(page, 'am7');
  assert.deepEqual(problems, []);
});

test('switching to the ukulele and capo 2 changes the diagrams', async () => {
  const {page, problems} = await openPage('?chord=C');
  const guitar = await diagramsChange(page, []);
  await page.locator('#instrument').selectOption('ukulele');
  const ukulele = await diagramsChange(page, guitar);
  assert.ok(ukulele.every((notation) => notation.split(' ').length === 4), ukulele.join());
  await page.locator('#capo').selectOption('2');
  const capo = await diagramsChange(page, ukulele);
  assert.match(page.url(), /instrument=ukulele&capo=2/);
  assert.match(await page.locator('#status').textContent(), /^C · major/);
  assert.ok(capo.length > 0);
  await shot(page, 'ukulele-capo-2');
  assert.deepEqual(problems, []);
});

test('clicking a C shape on the fretboard names it C', async () => {
  const {page, problems} = await openPage();
  // x32010, string 0 (low E) first; -1 mutes.
  const frets = [-1, 3, 2, 0, 1, 0];
  for (const [string, fret] of frets.entries()) await page.locator(`label[for="f${string}_${fret}"]`).click();
  await page.waitForFunction(() => document.querySelector('#names .chord-name'));
  assert.equal(await page.locator('#names li').first().locator('.chord-name').textContent(), 'C');
  assert.equal(await page.locator('#fingering').textContent(), 'x32010');
  assert.match(page.url(), /shape=x32010/);
  // The keyboard alone: the arrow moves the open high E to fret 1, which is no longer C.
  await page.locator('#f5_0').focus();
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.querySelector('#fingering').textContent === 'x32011');
  await page.waitForFunction(() => document.querySelector('#names .chord-name')?.textContent !== 'C');
  assert.deepEqual(problems, []);
});

test('a bad chord text shows the library\'s message and the page keeps working', async () => {
  const {page, problems} = await openPage();
  const chord = page.locator('#chord');
  await chord.pressSequentially('Hm7', {delay: 20});
  await answered(page, 'Hm7');
  assert.match(await page.locator('#status').textContent(), /^Hm7: Invalid root note/);
  assert.equal(await page.locator('#grid figure').count(), 0);
  await chord.fill('');
  await chord.pressSequentially('G', {delay: 20});
  const found = await answered(page, 'G');
  assert.ok(found.length > 0);
  assert.equal(await page.locator('#status.error').count(), 0);
  assert.deepEqual(problems, []);
});

test('a link with state opens the same view', async () => {
  const query = '?chord=Dm&capo=2&order=ease&nobarre=1&shape=xx2453';
  const {page, problems} = await openPage(query);
  const found = await diagramsChange(page, []);
  assert.equal(await page.locator('#chord').inputValue(), 'Dm');
  assert.equal(await page.locator('#capo').inputValue(), '2');
  assert.equal(await page.locator('#order').inputValue(), 'ease');
  assert.equal(await page.locator('#nobarre').isChecked(), true);
  assert.equal(page.url(), base + query);
  const api = await engineSearch(page, 'Dm', {capo: 2, order: 'ease', limit: 60,
    rules: ['inversion=root', 'silent-strings=thumb', 'no-barre']});
  assert.deepEqual(found, api);
  await page.waitForFunction(() => document.querySelector('#names .chord-name'));
  assert.equal(await page.locator('#names .chord-name').first().textContent(), 'Em');
  // The print view is part of the state too.
  await page.locator('#print').click();
  assert.match(page.url(), /view=print/);
  assert.equal(await page.locator('#controls').isVisible(), false);
  assert.ok((await page.locator('#sheet-title').textContent()).startsWith('Dm · minor'));
  await shot(page, 'print-view');
  assert.deepEqual(problems, []);
});

test('a chord typed and entered before the page is ready is searched, without a reload', async () => {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const {page, problems} = await openPage('', undefined, (p) =>
    p.route(site ? '**/tavrilo_engine.wasm' : '**/api/instruments',
      async (route) => { await held; await route.continue(); }));
  let loads = 0;
  page.on('load', () => ++loads);
  await page.locator('#chord').pressSequentially('Em', {delay: 20});
  await page.keyboard.press('Enter');
  release();
  const found = await answered(page, 'Em');
  assert.ok(found.length > 0);
  assert.equal(loads, 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'chord');
  assert.deepEqual(problems, []);
});

test('the keyboard alone reaches the chord field and the rules', async () => {
  const {page, problems} = await openPage();
  await page.keyboard.press('Tab');  // the skip link
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'chord');
  await page.keyboard.type('Em');
  await page.keyboard.press('Enter');
  const all = await answered(page, 'Em');
  for (const id of ['instrument', 'capo', 'order', 'nobarre']) {
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), id);
  }
  await page.keyboard.press('Space');
  const noBarre = await diagramsChange(page, all);
  assert.ok(noBarre.length < all.length);
  assert.match(page.url(), /chord=Em&nobarre=1/);
  assert.deepEqual(problems, []);
});

test('a phone\'s width shows the page without sideways scrolling', async () => {
  const {page, problems} = await openPage('?chord=G7&shape=320001', {width: 375, height: 740});
  await diagramsChange(page, []);
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, 'page is ' + overflow + 'px wider than the screen');
  // The controls leave room on the first screen for a row of diagrams, and the fretboard's
  // twelve frets fit its width.
  const firstDiagram = await page.locator('#grid figure').first().boundingBox();
  assert.ok(firstDiagram.y + firstDiagram.height <= 740,
    'the first diagram ends at ' + (firstDiagram.y + firstDiagram.height) + 'px');
  const board = await page.evaluate(() => {
    const b = document.querySelector('#fretboard');
    return b.scrollWidth - b.clientWidth;
  });
  assert.ok(board <= 0, 'the fretboard scrolls ' + board + 'px sideways');
  const twelve = await page.locator('label[for="f0_12"]').boundingBox();
  assert.ok(twelve.x + twelve.width <= 375, 'fret 12 ends at ' + (twelve.x + twelve.width) + 'px');
  await shot(page, 'phone');
  await page.locator('#editor').scrollIntoViewIfNeeded();
  if (shots) await page.screenshot({path: shots + '/' + (site ? 'site-' : 'serve-') + 'phone-editor.png'});
  assert.deepEqual(problems, []);
});

test('a capo keeps the shape in the editor, and taking it off gives the shape back', async () => {
  // A link with a shape below its capo: the shape and the address stand as given.
  const linked = await openPage('?chord=Am7&capo=2&shape=x02010');
  await linked.page.waitForFunction(() => document.querySelector('#names li'));
  assert.equal(await linked.page.locator('#fingering').textContent(), 'x02010');
  assert.match(linked.page.url(), /shape=x02010/);
  assert.match(await linked.page.locator('#names').textContent(), /below the capo at fret 2/);
  await linked.page.locator('#capo').selectOption('0');
  await linked.page.waitForFunction(() => document.querySelector('#names .chord-name')?.textContent === 'Am7');
  assert.deepEqual(linked.problems, []);

  // Drawn, then a capo put on and taken off again.
  const {page, problems} = await openPage();
  for (const [string, fret] of [-1, 3, 2, 0, 1, 0].entries()) {
    await page.locator(`label[for="f${string}_${fret}"]`).click();
  }
  await page.waitForFunction(() => document.querySelector('#names .chord-name')?.textContent === 'C');
  await page.locator('#capo').selectOption('3');
  await page.waitForFunction(() => /below the capo/.test(document.querySelector('#names').textContent));
  assert.equal(await page.locator('#fingering').textContent(), 'x32010');
  assert.match(page.url(), /capo=3&shape=x32010/);
  await page.locator('#capo').selectOption('0');
  await page.waitForFunction(() => document.querySelector('#names .chord-name')?.textContent === 'C');
  assert.equal(await page.locator('#fingering').textContent(), 'x32010');
  assert.deepEqual(problems, []);
});

test('No barre on the ukulele keeps its own rules: any inversion, and G as 0232', async () => {
  const {page, problems} = await openPage('?chord=G&instrument=ukulele');
  const all = await diagramsChange(page, []);
  assert.ok(all.includes('[0R 2 3 2]'), all.join());
  await page.locator('#nobarre').check();
  const noBarre = await diagramsChange(page, all);
  assert.ok(noBarre.includes('[0R 2 3 2]'), noBarre.join());
  assert.deepEqual(noBarre, await engineSearch(page, 'G', {instrument: 'ukulele', limit: 60,
    rules: ['inversion=any', 'silent-strings=thumb', 'no-barre']}));
  assert.deepEqual(problems, []);
});

test('a song is planned in the browser', {skip: !site && 'songs need the WebAssembly engine'}, async () => {
  const {page, problems} = await openPage();
  await page.locator('#song-text').fill('{title: Road}\n[Am]Down the [F]road, [C]over the [G]hill\n');
  await page.locator('#plan').click();
  await page.waitForFunction(() => document.querySelectorAll('#song-grid figure svg').length === 4);
  assert.match(await page.locator('#song-status').textContent(), /^no capo · cost \d+\.\d · 4 chords$/);
  const captions = await page.locator('#song-grid figcaption').allTextContents();
  assert.deepEqual(captions.map((c) => c.split(' ')[0]), ['Am', 'F', 'C', 'G']);
  assert.match(await page.locator('#song-chordpro').textContent(), /^\{title: Road\}/m);
  assert.match(await page.locator('#song-chordpro').textContent(), /\{define: Am base-fret/);
  await shot(page, 'song');
  // A paste far beyond any song is refused at once rather than planned for seconds.
  await page.locator('#song-text').fill('Am '.repeat(40000));
  await page.locator('#plan').click();
  await page.waitForFunction(() => /at most 100,000 characters/.test(document.querySelector('#song-status').textContent));
  assert.equal(await page.locator('#song-grid figure').count(), 0);
  assert.deepEqual(problems, []);
});
