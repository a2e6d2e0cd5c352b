// The chord finder page in Debian's headless chromium, driven by playwright-core, against the
// real `tavrilo serve` on a free loopback port. TAVRILO_PROGRAM names the program;
// TAVRILO_SHOTS, when set, a folder for screenshots. Run as `node page.test.mjs`; exits 77
// (skipped) without a browser.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {existsSync, mkdirSync} from 'node:fs';

const browserPath = process.env.TAVRILO_CHROMIUM || '/usr/bin/chromium';
const program = process.env.TAVRILO_PROGRAM;
const shots = process.env.TAVRILO_SHOTS;

let playwright;
try {
  playwright = await import('playwright-core');
} catch (e) {
  playwright = null;
}
if (!playwright || !existsSync(browserPath) || !program) {
  console.log('skipped: needs playwright-core (npm ci), ' + browserPath + ' and TAVRILO_PROGRAM');
  process.exit(77);
}

let server;
let base;
let browser;

before(async () => {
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
  browser = await playwright.chromium.launch({
    executablePath: browserPath,
    args: ['--no-sandbox', '--disable-gpu'],
  });
  if (shots) mkdirSync(shots, {recursive: true});
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

async function openPage(query = '', viewport = {width: 1200, height: 900}, prepare = null) {
  const context = await browser.newContext({viewport});
  const page = await context.newPage();
  if (prepare) await prepare(page);
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // Nothing may leave the machine: every request goes to the server under test.
  page.on('request', (request) => {
    if (!request.url().startsWith(base) && !request.url().startsWith('data:')) {
      problems.push('request to ' + request.url());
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
  if (shots) await page.screenshot({path: shots + '/' + name + '.png', fullPage: true});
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
  const api = await page.evaluate(async () => {
    const r = await fetch('api/search?chord=Dm&capo=2&order=ease&limit=60&rule=inversion%3Droot' +
                          '&rule=silent-strings%3Dthumb&rule=no-barre');
    return (await r.json()).fingerings.map((f) => f.notation);
  });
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
    p.route('**/api/instruments', async (route) => { await held; await route.continue(); }));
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
  await shot(page, 'phone');
  assert.deepEqual(problems, []);
});
