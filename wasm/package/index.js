// Tavrilo in JavaScript: the chord engine, its diagrams and its song planner as one
// WebAssembly module. Every call answers with what `tavrilo --json` prints for the same
// request; the options objects are handed over as the command's own options, name and value
// pairs that its option table reads, so that both read and refuse a request alike.
import createTavriloEngine from './tavrilo_engine.mjs';

const wasmUrl = new URL('./tavrilo_engine.wasm', import.meta.url);

// The loader would fetch() the binary, which Node cannot do for a file: it is read here.
async function loadEngine() {
  const inNode = typeof process === 'object' && typeof process.versions?.node === 'string' &&
    typeof window === 'undefined';
  if (inNode) {
    const {readFile} = await import('node:fs/promises');
    return createTavriloEngine({wasmBinary: await readFile(wasmUrl)});
  }
  return createTavriloEngine({locateFile: () => wasmUrl.href});
}

const engine = await loadEngine();
const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** A request the library refused: `message` is the library's (or the command's) message. */
export class TavriloError extends Error {
  constructor(message, details) {
    super(message);
    this.name = 'TavriloError';
    if (details !== undefined) this.details = details;
  }
}

// ---- Calls into the module ----

function text(value, what) {
  if (typeof value !== 'string') throw new TavriloError(what + ' must be a string');
  // The engine's texts end at a NUL; one inside would cut the text short unseen.
  if (value.includes('\0')) throw new TavriloError(what + ' must not hold a NUL character');
  return value;
}

// Copies `pairs` ([name, value] each) and then `operands` into the module's memory as
// NUL-terminated UTF-8, one after another, calls `call` with the address, and frees the
// copy whatever happens.
function withStrings(pairs, operands, call) {
  const bytes = [...pairs.flat(), ...operands].map((part) => encoder.encode(part));
  const size = bytes.reduce((sum, b) => sum + b.length + 1, 0);
  const address = engine._malloc(size);
  if (!address) throw new TavriloError('out of memory');
  try {
    let at = address;
    for (const b of bytes) {
      engine.HEAPU8.set(b, at);
      engine.HEAPU8[at + b.length] = 0;
      at += b.length + 1;
    }
    return call(address);
  } finally {
    engine._free(address);
  }
}

// The answer of the last call: its status byte, then the body.
function answer(address) {
  const size = engine._tavrilo_answer_size();
  const body = decoder.decode(engine.HEAPU8.subarray(address + 1, address + size));
  return {status: String.fromCharCode(engine.HEAPU8[address]), body};
}

// Parses a JSON answer, or throws the refusal it carries.
function jsonAnswer(address) {
  const {status, body} = answer(address);
  if (status === '0') return JSON.parse(body);
  if (status === '1') {
    const details = JSON.parse(body);
    throw new TavriloError(details.error, details);
  }
  throw new TavriloError(body);
}

// ---- Options objects as the command's options: [name, value] pairs, a flag with '' ----

const instrumentOptions = {
  instrument: 'instrument', tuning: 'tuning', frets: 'frets', capo: 'capo', span: 'span',
};
const drawingOptions = {leftHanded: 'left-handed', labels: 'labels'};
const searchOptions = {
  order: 'order', limit: 'limit', minStrings: 'min-strings', secondBarre: 'second-barre',
  unisons: 'unisons', openOutsideSpan: 'open-outside-span', reach: 'reach',
};
const flags = new Set(['left-handed', 'second-barre', 'unisons', 'open-outside-span', 'reach',
  'per-occurrence', 'per-chord']);

function optionPairs(options, tables, extra = () => false) {
  if (options === undefined || options === null) return [];
  if (typeof options !== 'object' || Array.isArray(options)) {
    throw new TavriloError('options must be an object');
  }
  const pairs = [];
  for (const [key, value] of Object.entries(options)) {
    if (value === undefined || extra(key, value, pairs)) continue;
    const table = tables.find((t) => Object.hasOwn(t, key));
    if (!table) throw new TavriloError('unknown option \'' + key + '\'');
    const name = table[key];
    if (flags.has(name)) {
      if (typeof value !== 'boolean') throw new TavriloError(key + ' must be true or false');
      if (value) pairs.push([name, '']);
      continue;
    }
    const given = Array.isArray(value) && name === 'tuning' ? value.join(',') : value;
    if (typeof given !== 'string' && typeof given !== 'number') {
      throw new TavriloError(key + ' must be a string or a number');
    }
    pairs.push([name, text(String(given), key)]);
  }
  return pairs;
}

// The rules, the fingers and the diagrams, which several calls share.
function sharedOption(key, value, pairs) {
  if (key === 'rules') {
    if (!Array.isArray(value)) throw new TavriloError('rules must be an array of rule texts');
    if (value.length === 0) pairs.push(['no-rules', '']);
    for (const rule of value) pairs.push(['rule', text(rule, 'a rule')]);
    return true;
  }
  if (key === 'fingers') {
    if (typeof value !== 'boolean') throw new TavriloError('fingers must be true or false');
    if (!value) pairs.push(['no-fingers', '']);
    return true;
  }
  return false;
}

function picturesWanted(options) {
  const wanted = options?.svg;
  if (wanted !== undefined && typeof wanted !== 'boolean') {
    throw new TavriloError('svg must be true or false');
  }
  return wanted === true;
}

function withoutSvg(key) {
  return key === 'svg';
}

// ---- The API ----

/** The fingerings of a chord, as `tavrilo --json CHORD` prints them. */
export function search(chord, options = undefined) {
  const pairs = optionPairs(options, [instrumentOptions, drawingOptions, searchOptions],
    (key, value, list) => withoutSvg(key) || sharedOption(key, value, list));
  const operands = [text(chord, 'the chord')];
  const pictures = picturesWanted(options) ? 1 : 0;
  return withStrings(pairs, operands,
    (at) => jsonAnswer(engine._tavrilo_search(at, pairs.length, pictures)));
}

// A typed fingering as `--name --json` (named) or `--parse --json` answers it.
function typed(fingering, pairs, named, pictures) {
  return withStrings(pairs, [fingering],
    (at) => jsonAnswer(engine._tavrilo_name(at, pairs.length, named ? 1 : 0, pictures)));
}

/** The names of a typed fingering, as `tavrilo --name --json FINGERING` prints them. */
export function name(fingering, options = undefined) {
  const pairs = optionPairs(options, [instrumentOptions, drawingOptions],
    (key, value, list) => withoutSvg(key) || (key === 'fingers' && sharedOption(key, value, list)));
  const operand = text(fingering, 'the fingering');
  return typed(operand, pairs, true, picturesWanted(options) ? 1 : 0);
}

/** A chord text as a search reads it: {chord, text}, or a TavriloError naming the part. */
export function readChordText(chordText) {
  return withStrings([], [text(chordText, 'the chord text')],
    (at) => jsonAnswer(engine._tavrilo_read_chord_text(at)));
}

function notationOf(fingering) {
  if (typeof fingering === 'string') return fingering;
  if (fingering && typeof fingering.notation === 'string') return fingering.notation;
  throw new TavriloError('a fingering is its notation or an object with one');
}

/**
 * SVG pictures of fingerings (notations, or fingerings a search or a naming returned): one
 * diagram each, or with `sheet: true` one sheet of them all.
 */
export function svg(fingerings, options = undefined) {
  const list = (Array.isArray(fingerings) ? fingerings : [fingerings]).map(notationOf);
  const sheet = options?.sheet;
  if (sheet !== undefined && typeof sheet !== 'boolean') {
    throw new TavriloError('sheet must be true or false');
  }
  const drawing = optionPairs(options, [instrumentOptions, drawingOptions],
    (key, value, pairs) => key === 'sheet' || (key === 'fingers' && sharedOption(key, value, pairs)));
  if (sheet) {
    const operands = list.map((f) => text(f, 'a fingering'));
    return withStrings(drawing, operands, (at) => {
      const {status, body} = answer(engine._tavrilo_sheet(at, drawing.length, operands.length));
      if (status !== '0') throw new TavriloError(body);
      return body;
    });
  }
  return list.map((f) => typed(text(f, 'a fingering'), drawing, false, 1).svg);
}

/** The named instruments, as `tavrilo --instrument list --json` prints them. */
export function instruments() {
  return jsonAnswer(engine._tavrilo_instruments());
}

/** The catalogue's chord types, as `tavrilo --types --json` prints them. */
export function chordTypes() {
  return jsonAnswer(engine._tavrilo_chord_types());
}

const songFormats = {json: ['json', ''], chordpro: ['chordpro', ''], text: null, svg: ['svg', '-']};
const songOptions = {
  capo: 'capo', transpose: 'transpose', perOccurrence: 'per-occurrence',
  perChord: 'per-chord', instrument: 'instrument', tuning: 'tuning', frets: 'frets',
  span: 'span', minStrings: 'min-strings', secondBarre: 'second-barre', unisons: 'unisons',
  openOutsideSpan: 'open-outside-span', reach: 'reach', ...drawingOptions,
};

/**
 * A fingering for every chord of a ChordPro song (or a plain chord list), as `tavrilo song`
 * plans it. `format: 'json'` (the default) answers with the plan as `--json` prints it;
 * 'chordpro', 'text' and 'svg' with {text, problems}.
 */
export function song(chordpro, options = undefined) {
  let format = 'json';
  let form = null;
  const pairs = optionPairs(options, [songOptions], (key, value, list) => {
    if (key === 'format') {
      if (!Object.hasOwn(songFormats, value)) {
        throw new TavriloError('format must be json, chordpro, text or svg');
      }
      format = value;
      return true;
    }
    if (key === 'defineFingers') {
      if (typeof value !== 'boolean') throw new TavriloError('defineFingers must be true or false');
      form = [value ? 'define-fingers' : 'no-define-fingers', ''];
      return true;
    }
    return sharedOption(key, value, list);
  });
  if (songFormats[format]) pairs.push(songFormats[format]);
  if (form) pairs.push(form);
  const song = encoder.encode(text(chordpro, 'the song'));
  const songAt = engine._malloc(song.length + 1);
  if (!songAt) throw new TavriloError('out of memory');
  try {
    engine.HEAPU8.set(song, songAt);
    const {status, body} = withStrings(pairs, [],
      (at) => answer(engine._tavrilo_song(at, pairs.length, songAt, song.length)));
    if (status !== '0') throw new TavriloError(body);
    const end = body.lastIndexOf('\0');
    const output = body.slice(0, end);
    if (format === 'json') return JSON.parse(output);
    return {text: output, problems: JSON.parse(body.slice(end + 1))};
  } finally {
    engine._free(songAt);
  }
}

/** Bytes the module's allocator holds now; for checking that calls leave nothing behind. */
export function heapInUse() {
  return engine._tavrilo_heap_in_use();
}
