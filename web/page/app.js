// The chord finder page: every control reads and writes the address, so a link shows the
// same view. Searches, names and songs run in the browser on the WebAssembly engine beside
// the page; where it is missing (`tavrilo serve` serves the page alone) they go to the
// server's API, which answers with the same JSON.
'use strict';

const NOTES = ['C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'Ab', 'A', 'Bb', 'B'];
const ORDERS = [
  ['', 'chart order'],
  ['fret', 'by fret'],
  ['ease', 'easiest first'],
  ['music', 'best sounding'],
];
const EDITOR_FRETS = 12;
// Songs are a few kilobytes; planning a far longer paste would hold the page for seconds.
const SONG_CHARACTERS = 100000;
const LIMIT = 60;

const $ = (id) => document.getElementById(id);
const ui = {
  chord: $('chord'), instrument: $('instrument'), capo: $('capo'), order: $('order'),
  nobarre: $('nobarre'), anyinv: $('anyinv'), top: $('top'), left: $('left'),
  status: $('status'), grid: $('grid'), sheetTitle: $('sheet-title'),
  fretboard: $('fretboard'), fingering: $('fingering'), names: $('names'),
};

let instruments = [];
// The engine: search, name and instruments, each answering {ok, body}; song and svg too
// when it runs in the browser (`local`).
let engine = null;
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

// The instrument's options, shared by the search and the naming.
function instrumentRequest(request) {
  const current = instrument();
  if (current && current !== instruments[0]) request.instrument = current.name;
  if (ui.capo.value !== '0') request.capo = Number(ui.capo.value);
  return request;
}

// Without a toggle the instrument's own rules apply (the library's defaults for one without
// any); a toggle changes that list: any inversion in place of the inversion rule, no barre
// and the top note added.
function ruleList() {
  if (!ui.nobarre.checked && !ui.anyinv.checked && !ui.top.value) return undefined;
  const preset = instrument().rules;
  let rules = preset ? [...preset] : ['inversion=root', 'silent-strings=thumb'];
  // A chord over a bass is not in root position.
  if (!preset && ui.chord.value.includes('/')) rules = rules.filter((r) => r !== 'inversion=root');
  if (ui.anyinv.checked) rules = ['inversion=any', ...rules.filter((r) => !r.startsWith('inversion='))];
  if (ui.nobarre.checked && !rules.includes('no-barre')) rules.push('no-barre');
  if (ui.top.value) rules = [...rules.filter((r) => !r.startsWith('top-note=')), 'top-note=' + ui.top.value];
  return rules;
}

function searchRequest() {
  const request = instrumentRequest({chord: ui.chord.value.trim(), limit: LIMIT});
  if (ui.order.value) request.order = ui.order.value;
  const rules = ruleList();
  if (rules) request.rules = rules;
  if (ui.left.checked) request.leftHanded = true;
  return request;
}

// The engine in the browser: the API's answers without the network.
function moduleEngine(tavrilo) {
  const answer = (call) => {
    try {
      return {ok: true, body: call()};
    } catch (e) {
      return {ok: false, body: {error: e.message}};
    }
  };
  return {
    local: true,
    instruments: () => answer(() => tavrilo.instruments()),
    search: ({chord, ...options}) => answer(() => tavrilo.search(chord, {...options, svg: true})),
    name: ({fingering, ...options}) => answer(() => tavrilo.name(fingering, options)),
    song: (text, options) => answer(() => tavrilo.song(text, options)),
    svg: (fingerings, options) => answer(() => tavrilo.svg(fingerings, options)),
  };
}

// The server's API, whose parameters are the command's options.
function serverEngine() {
  const params = (request) => {
    const p = new URLSearchParams();
    for (const [key, value] of Object.entries(request)) {
      if (key === 'rules') for (const rule of value) p.append('rule', rule);
      else if (key === 'leftHanded') p.set('left-handed', '1');
      else p.set(key, String(value));
    }
    return p;
  };
  return {
    instruments: () => getJson('api/instruments', new URLSearchParams()),
    search: (request) => getJson('api/search', params({...request, svg: 1})),
    name: (request) => getJson('api/name', params(request)),
    song: null,
  };
}

async function loadEngine() {
  try {
    return moduleEngine(await import('./tavrilo/index.js'));
  } catch (e) {
    return serverEngine();
  }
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
    answer = await engine.search(searchRequest());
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

// An SVG document as a picture in `figure`; parsed as XML, so no markup of it runs.
function appendSvg(figure, text) {
  const svg = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
  if (svg.nodeName === 'svg') {
    svg.setAttribute('role', 'img');
    figure.append(document.importNode(svg, true));
  }
}

function diagram(result, fingering, index) {
  const figure = document.createElement('figure');
  figure.className = 'diagram';
  if (fingering.svg) appendSvg(figure, fingering.svg);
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
  // Frets count from the nut under a capo too: those below it cannot be chosen. A shape
  // drawn before the capo keeps them, so that taking the capo off gives it back whole; the
  // names say why it does not sound meanwhile.
  const capo = Number(ui.capo.value) || 0;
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
  let answer;
  try {
    answer = await engine.name(instrumentRequest({fingering: shapeText(shape, false)}));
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

// ---- Songs ----

function planSong() {
  const text = $('song-text').value;
  const status = $('song-status');
  $('song-grid').replaceChildren();
  $('song-out').hidden = true;
  status.classList.remove('error');
  if (!text.trim()) {
    status.textContent = 'Paste a song or a list of chords first.';
    return;
  }
  if (text.length > SONG_CHARACTERS) {
    status.textContent = 'A song of at most ' + SONG_CHARACTERS.toLocaleString('en') +
      ' characters, please: this one has ' + text.length.toLocaleString('en') + '.';
    status.classList.add('error');
    return;
  }
  const options = {};
  const current = instrument();
  if (current && current !== instruments[0]) options.instrument = current.name;
  const capo = $('song-capo').value;
  if (capo) options.capo = capo === 'auto' ? 'auto' : Number(capo);
  const plan = engine.song(text, options);
  if (!plan.ok) {
    status.textContent = plan.body.error;
    status.classList.add('error');
    return;
  }
  const {why, cost, chords, problems} = plan.body;
  status.classList.toggle('error', problems.length > 0);
  status.textContent = why + ' · cost ' + cost.toFixed(1) + ' · ' +
    (chords.length === 1 ? '1 chord' : chords.length + ' chords') +
    problems.map((p) => ' · line ' + p.line + ': ' + p.reason).join('');
  const pictures = engine.svg(chords.map((c) => c.notation), options.instrument ? {instrument: options.instrument} : {});
  const figures = chords.map((chord, i) => {
    const figure = document.createElement('figure');
    figure.className = 'diagram';
    if (pictures.ok) appendSvg(figure, pictures.body[i]);
    const caption = document.createElement('figcaption');
    caption.textContent = chord.name + ' ' + chord.notation;
    figure.append(caption);
    return figure;
  });
  $('song-grid').replaceChildren(...figures);
  const chordpro = engine.song(text, {...options, format: 'chordpro'});
  if (chordpro.ok) {
    $('song-chordpro').textContent = chordpro.body.text;
    $('song-out').hidden = false;
  }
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
  engine = await loadEngine();
  try {
    const answer = await engine.instruments();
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
  // A search in the browser takes a few milliseconds: only a burst of keys is waited out.
  ui.chord.addEventListener('input', () => scheduleSearch(engine.local ? 40 : 150));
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
  if (engine.song) {
    $('song').hidden = false;
    $('plan').addEventListener('click', planSong);
  }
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
