// The chord finder page: every control reads and writes the address, so a link shows the
// same view; searches go to the server's API as the chord is typed.
'use strict';

const NOTES = ['C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'Ab', 'A', 'Bb', 'B'];
const ORDERS = [
  ['', 'chart order'],
  ['fret', 'by fret'],
  ['ease', 'easiest first'],
  ['music', 'best sounding'],
];
const EDITOR_FRETS = 12;
const LIMIT = 60;

const $ = (id) => document.getElementById(id);
const ui = {
  chord: $('chord'), instrument: $('instrument'), capo: $('capo'), order: $('order'),
  nobarre: $('nobarre'), anyinv: $('anyinv'), top: $('top'), left: $('left'),
  status: $('status'), grid: $('grid'), sheetTitle: $('sheet-title'),
  fretboard: $('fretboard'), fingering: $('fingering'), names: $('names'),
};

let instruments = [];
// The editor's shape: one fret per string, string 0 first; -1 mutes the string.
let shape = [];

function instrument() {
  return instruments.find((i) => i.name === ui.instrument.value) || instruments[0];
}

// ---- The address ----

function readAddress() {
  const p = new URLSearchParams(location.search);
  ui.chord.value = p.get('chord') || '';
  if (p.has('instrument')) ui.instrument.value = p.get('instrument');
  if (!ui.instrument.value && instruments.length) ui.instrument.value = instruments[0].name;
  fillCapo();
  ui.capo.value = p.get('capo') || '0';
  if (!ui.capo.value) ui.capo.value = '0';
  ui.order.value = p.get('order') || '';
  ui.nobarre.checked = p.get('nobarre') === '1';
  ui.anyinv.checked = p.get('anyinv') === '1';
  ui.top.value = NOTES.includes(p.get('top')) ? p.get('top') : '';
  ui.left.checked = p.get('left') === '1';
  document.body.classList.toggle('sheet', p.get('view') === 'print');
  shape = parseShape(p.get('shape'));
}

function writeAddress() {
  const p = new URLSearchParams();
  if (ui.chord.value) p.set('chord', ui.chord.value);
  if (instruments.length && ui.instrument.value !== instruments[0].name) {
    p.set('instrument', ui.instrument.value);
  }
  if (ui.capo.value !== '0') p.set('capo', ui.capo.value);
  if (ui.order.value) p.set('order', ui.order.value);
  if (ui.nobarre.checked) p.set('nobarre', '1');
  if (ui.anyinv.checked) p.set('anyinv', '1');
  if (ui.top.value) p.set('top', ui.top.value);
  if (ui.left.checked) p.set('left', '1');
  if (document.body.classList.contains('sheet')) p.set('view', 'print');
  if (shape.some((f) => f >= 0)) p.set('shape', shapeText(shape, true));
  const query = p.toString();
  history.replaceState(null, '', query ? '?' + query : location.pathname);
}

// ---- Searching ----

// The instrument's parameters, shared by the search and the naming.
function instrumentParams(p) {
  const current = instrument();
  if (current && current !== instruments[0]) p.set('instrument', current.name);
  if (ui.capo.value !== '0') p.set('capo', ui.capo.value);
  return p;
}

function searchParams() {
  const p = instrumentParams(new URLSearchParams());
  p.set('chord', ui.chord.value.trim());
  if (ui.order.value) p.set('order', ui.order.value);
  p.set('limit', String(LIMIT));
  p.set('svg', '1');
  // Without a toggle the library's default rules apply; a toggle replaces them with its own
  // list, which keeps root position (but not on a chord over a bass) and the silent strings.
  if (ui.nobarre.checked || ui.anyinv.checked || ui.top.value) {
    if (ui.anyinv.checked) p.append('rule', 'inversion=any');
    else if (!ui.chord.value.includes('/')) p.append('rule', 'inversion=root');
    p.append('rule', 'silent-strings=thumb');
    if (ui.nobarre.checked) p.append('rule', 'no-barre');
    if (ui.top.value) p.append('rule', 'top-note=' + ui.top.value);
  }
  if (ui.left.checked) p.set('left-handed', '1');
  return p;
}

let searchSeq = 0;
let searchTimer = 0;

function scheduleSearch(delay) {
  clearTimeout(searchTimer);
  searchTimer = setTimeout(search, delay);
}

async function getJson(path, params) {
  const response = await fetch(path + '?' + params.toString(), {headers: {Accept: 'application/json'}});
  let body = null;
  try {
    body = await response.json();
  } catch (e) {
    body = {error: 'the server answered ' + response.status};
  }
  return {ok: response.ok, body};
}

async function search() {
  writeAddress();
  const seq = ++searchSeq;
  const chord = ui.chord.value.trim();
  if (!chord) {
    showStatus('Type a chord: Am7, C#m7b5, D/F#, G7sus4 …', false);
    ui.grid.replaceChildren();
    ui.sheetTitle.textContent = '';
    return;
  }
  let answer;
  try {
    answer = await getJson('api/search', searchParams());
  } catch (e) {
    if (seq === searchSeq) showStatus('The server cannot be reached.', true);
    return;
  }
  if (seq !== searchSeq) return;  // a later search is on its way
  if (!answer.ok) {
    showStatus(chord + ': ' + (answer.body.error || 'refused'), true);
    ui.grid.replaceChildren();
    ui.sheetTitle.textContent = '';
    return;
  }
  showResults(answer.body);
}

function showStatus(text, isError) {
  ui.status.textContent = text;
  ui.status.classList.toggle('error', isError);
}

function showResults(result) {
  const shown = result.fingerings.length;
  let count = result.count === 1 ? '1 fingering' : result.count + ' fingerings';
  if (result.count === 0) count = 'no fingerings with these rules';
  else if (shown < result.count) count += ', showing ' + shown;
  const title = [result.chord, result.name, result.formula].filter((t) => t).join(' · ');
  showStatus(title + ' · ' + count, false);
  const capo = ui.capo.value !== '0' ? ', capo ' + ui.capo.value : '';
  ui.sheetTitle.textContent = title + ' — ' + instrument().name + capo;
  const figures = result.fingerings.map((f, i) => diagram(result, f, i));
  ui.grid.replaceChildren(...figures);
}

function diagram(result, fingering, index) {
  const figure = document.createElement('figure');
  figure.className = 'diagram';
  if (fingering.svg) {
    const doc = new DOMParser().parseFromString(fingering.svg, 'image/svg+xml');
    const svg = doc.documentElement;
    if (svg.nodeName === 'svg') {
      svg.setAttribute('role', 'img');
      figure.append(document.importNode(svg, true));
    }
  }
  const caption = document.createElement('figcaption');
  caption.textContent = fingering.notation;
  figure.append(caption);
  const edit = document.createElement('button');
  edit.type = 'button';
  edit.className = 'edit';
  edit.textContent = 'Edit';
  edit.setAttribute('aria-label', 'Edit fingering ' + (index + 1) + ', ' + fingering.notation);
  edit.addEventListener('click', () => {
    const strings = instrument().tuning.length;
    shape = new Array(strings).fill(-1);
    for (const note of fingering.notes) shape[note.string] = note.fret;
    drawFretboard();
    nameShape();
    $('editor').scrollIntoView({behavior: 'smooth'});
  });
  figure.append(edit);
  return figure;
}

// ---- The fretboard editor ----

function parseShape(text) {
  const strings = instruments.length ? instrument().tuning.length : 6;
  const frets = new Array(strings).fill(-1);
  if (!text) return frets;
  const parts = text.includes(' ') || text.startsWith('[')
    ? text.replace(/[\[\]]/g, '').trim().split(/\s+/)
    : text.split('');
  parts.slice(0, strings).forEach((part, i) => {
    const fret = parseInt(part, 10);
    frets[i] = Number.isInteger(fret) && fret >= 0 && fret <= EDITOR_FRETS ? fret : -1;
  });
  return frets;
}

// "x32010" when every fret has one digit, else the bracketed notation.
function shapeText(frets, compact) {
  if (compact && frets.every((f) => f < 10)) return frets.map((f) => (f < 0 ? 'x' : String(f))).join('');
  return '[' + frets.map((f) => (f < 0 ? 'X' : String(f))).join(' ') + ']';
}

function pitchName(pitch) {
  return NOTES[((pitch % 12) + 12) % 12];
}

function drawFretboard() {
  const tuning = instrument().tuning;
  if (shape.length !== tuning.length) {
    shape = new Array(tuning.length).fill(-1);
  }
  // Frets count from the nut under a capo too: those below it cannot sound.
  const capo = Number(ui.capo.value) || 0;
  shape = shape.map((f) => (f >= 0 && f < capo ? -1 : f));
  const rows = [];
  // The highest string on top, as a player looking down at the neck sees it.
  for (let s = tuning.length - 1; s >= 0; s--) {
    const row = document.createElement('div');
    row.className = 'string';
    row.setAttribute('role', 'radiogroup');
    const label = 'String ' + (s + 1) + ' (' + pitchName(tuning[s]) + ')';
    row.setAttribute('aria-label', label);
    const name = document.createElement('span');
    name.className = 'open-name';
    name.textContent = pitchName(tuning[s]);
    name.setAttribute('aria-hidden', 'true');
    row.append(name);
    for (let fret = -1; fret <= EDITOR_FRETS; fret++) {
      const id = 'f' + s + '_' + fret;
      const input = document.createElement('input');
      input.type = 'radio';
      input.name = 's' + s;
      input.id = id;
      input.value = String(fret);
      input.checked = shape[s] === fret;
      input.disabled = fret >= 0 && fret < capo;
      input.addEventListener('change', () => {
        shape[s] = fret;
        nameShape();
      });
      const cell = document.createElement('label');
      cell.htmlFor = id;
      cell.className = fret < 0 ? 'cell mute' : fret === 0 ? 'cell open' : 'cell';
      cell.title = fret < 0 ? label + ': muted' : label + ', fret ' + fret;
      if (input.disabled) cell.classList.add('under-capo');
      const text = document.createElement('span');
      text.className = 'visually-hidden';
      text.textContent = fret < 0 ? 'muted' : 'fret ' + fret;
      cell.append(text);
      row.append(input, cell);
    }
    rows.push(row);
  }
  const numbers = document.createElement('div');
  numbers.className = 'string numbers';
  numbers.setAttribute('aria-hidden', 'true');
  numbers.append(document.createElement('span'));
  for (let fret = -1; fret <= EDITOR_FRETS; fret++) {
    const n = document.createElement('span');
    n.className = 'number';
    n.textContent = fret < 0 ? '×' : String(fret);
    numbers.append(n);
  }
  rows.push(numbers);
  ui.fretboard.replaceChildren(...rows);
  ui.fretboard.classList.toggle('left', ui.left.checked);
}

let nameSeq = 0;

async function nameShape() {
  writeAddress();
  const seq = ++nameSeq;
  ui.fingering.textContent = shape.some((f) => f >= 0) ? shapeText(shape, true) : '';
  if (!shape.some((f) => f >= 0)) {
    ui.names.replaceChildren();
    return;
  }
  const p = instrumentParams(new URLSearchParams());
  p.set('fingering', shapeText(shape, false));
  let answer;
  try {
    answer = await getJson('api/name', p);
  } catch (e) {
    return;
  }
  if (seq !== nameSeq) return;
  const items = [];
  if (!answer.ok) {
    items.push(listItem('', answer.body.error || 'refused', 'error'));
  } else if (!answer.body.names || answer.body.names.length === 0) {
    items.push(listItem('', 'No chord type of the catalogue fits these notes.', 'none'));
  } else {
    for (const n of answer.body.names) {
      const missing = n.missing.length ? ' (no ' + n.missing.join(', ') + ')' : '';
      items.push(listItem(n.chord, ' ' + n.name + ' · ' + n.formula + missing, ''));
    }
  }
  ui.names.replaceChildren(...items);
}

function listItem(strong, text, className) {
  const li = document.createElement('li');
  if (className) li.className = className;
  if (strong) {
    const b = document.createElement('strong');
    b.className = 'chord-name';
    b.textContent = strong;
    li.append(b);
  }
  li.append(text);
  return li;
}

// ---- Controls ----

function fillCapo() {
  const frets = instruments.length ? instrument().frets || 12 : 12;
  const keep = ui.capo.value;
  ui.capo.replaceChildren();
  for (let fret = 0; fret < Math.min(frets, 12); fret++) {
    ui.capo.append(new Option(fret === 0 ? 'none' : String(fret), String(fret)));
  }
  if ([...ui.capo.options].some((o) => o.value === keep)) ui.capo.value = keep;
}

function setSheet(on) {
  document.body.classList.toggle('sheet', on);
  writeAddress();
  (on ? $('do-print') : $('print')).focus();
}

async function start() {
  // Enter must never submit the form natively (which would reload the page), even while the
  // instruments are still on their way; a search then waits for them.
  let ready = false;
  $('controls').addEventListener('submit', (e) => {
    e.preventDefault();
    if (ready) scheduleSearch(0);
  });
  for (const [value, text] of ORDERS) ui.order.append(new Option(text, value));
  for (const note of NOTES) ui.top.append(new Option(note, note));
  try {
    const answer = await getJson('api/instruments', new URLSearchParams());
    instruments = answer.ok ? answer.body : [];
  } catch (e) {
    instruments = [];
  }
  if (instruments.length === 0) instruments = [{name: 'guitar', tuning: [40, 45, 50, 55, 59, 64]}];
  for (const i of instruments) {
    // The description begins with the instrument's name.
    ui.instrument.append(new Option(i.description || i.name, i.name));
  }
  // What was typed before the page was ready stands, unless the address names a chord.
  const typed = ui.chord.value;
  readAddress();
  if (typed && !new URLSearchParams(location.search).has('chord')) ui.chord.value = typed;
  drawFretboard();
  if (shape.some((f) => f >= 0)) nameShape();
  ui.chord.addEventListener('input', () => scheduleSearch(150));
  ui.instrument.addEventListener('change', () => {
    fillCapo();
    drawFretboard();
    nameShape();
    scheduleSearch(0);
  });
  ui.capo.addEventListener('change', () => {
    drawFretboard();
    nameShape();
    scheduleSearch(0);
  });
  for (const control of [ui.order, ui.nobarre, ui.anyinv, ui.top]) {
    control.addEventListener('change', () => scheduleSearch(0));
  }
  ui.left.addEventListener('change', () => {
    ui.fretboard.classList.toggle('left', ui.left.checked);
    scheduleSearch(0);
  });
  $('print').addEventListener('click', () => setSheet(true));
  $('back').addEventListener('click', () => setSheet(false));
  $('do-print').addEventListener('click', () => window.print());
  $('clear').addEventListener('click', () => {
    shape = shape.map(() => -1);
    drawFretboard();
    nameShape();
  });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && document.body.classList.contains('sheet')) setSheet(false);
  });
  window.addEventListener('popstate', () => {
    readAddress();
    drawFretboard();
    search();
  });
  ready = true;
  search();
}

start();
