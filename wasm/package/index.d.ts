// Types of the tavrilo package. Every result has the shape `tavrilo --json` prints.

/** A request the library refused; `message` is the library's own message. */
export class TavriloError extends Error {
  name: 'TavriloError';
  /** The refusal as the command writes it, e.g. {chord, error} for a chord. */
  details?: {error: string; [member: string]: unknown};
}

/** The instrument: a named one, and what overrides its values. */
export interface InstrumentOptions {
  /** A name from instruments(), e.g. "ukulele". */
  instrument?: string;
  /** MIDI pitches lowest string first, or names: [40, 45, 50, 55, 59, 64] or "E2,A2,D3,G3,B3,E4". */
  tuning?: number[] | string;
  frets?: number;
  capo?: number;
  /** The most frets one hand shape spans. */
  span?: number;
}

/** How diagrams are drawn. */
export interface DrawingOptions {
  leftHanded?: boolean;
  labels?: 'notes' | 'intervals' | 'none';
  /** Finger numbers in the diagrams (default true). */
  fingers?: boolean;
}

export interface SearchOptions extends InstrumentOptions, DrawingOptions {
  /** Rule texts as `--rule` reads them ("no-barre", "inversion=any", "top-note=E"); [] for none. */
  rules?: string[];
  order?: 'natural' | 'fret' | 'ease' | 'music';
  limit?: number;
  minStrings?: number;
  secondBarre?: boolean;
  unisons?: boolean;
  openOutsideSpan?: boolean;
  /** The widest hand: every reach option at once. */
  reach?: boolean;
  /** Each fingering with its diagram as an SVG document. */
  svg?: boolean;
}

export interface NameOptions extends InstrumentOptions, DrawingOptions {
  svg?: boolean;
}

export interface SvgOptions extends InstrumentOptions, DrawingOptions {
  /** One sheet of every fingering instead of one diagram each. */
  sheet?: boolean;
}

export interface Note {
  string: number;
  fret: number;
  pitch: number;
  name: string;
  root: boolean;
  finger: number;
}

export interface Barre {
  fret: number;
  fromString: number;
  toString: number;
  finger: number;
}

export interface Fingering {
  notation: string;
  startFret: number;
  capo: number;
  barre: Barre | null;
  notes: Note[];
  barres: Barre[];
  /** With `svg: true`. */
  svg?: string;
}

export interface SearchResult {
  chord: string;
  name: string;
  formula: string;
  count: number;
  rules: string[];
  fingerings: Fingering[];
}

export interface ChordName {
  chord: string;
  root: string;
  bass: string | null;
  name: string;
  formula: string;
  missing: string[];
}

export interface NameResult extends Fingering {
  fingering: string;
  names: ChordName[];
}

export interface ChordTextReading {
  chord: string;
  /** The chord as a search reads it, with the musical signs. */
  text: string;
}

export interface Instrument {
  name: string;
  description: string;
  tuning: number[];
  frets: number;
  span: number;
  rules: string[] | null;
  unisons: boolean;
  notes: string;
}

export interface ChordType {
  symbol: string;
  name: string;
  formula: string;
}

export interface SongOptions extends Omit<InstrumentOptions, 'capo'>, DrawingOptions {
  /** A fret, or 'auto' to try capo 0 to 7 and take the easiest. */
  capo?: number | 'auto';
  transpose?: number;
  perChord?: boolean;
  perOccurrence?: boolean;
  rules?: string[];
  minStrings?: number;
  secondBarre?: boolean;
  unisons?: boolean;
  openOutsideSpan?: boolean;
  reach?: boolean;
  /** {define}s with finger numbers and {capo} (default), or the classic form. */
  defineFingers?: boolean;
  format?: 'json' | 'chordpro' | 'text' | 'svg';
}

export interface SongProblem {
  line: number;
  column: number;
  reason: string;
}

export interface PlannedChord extends Fingering {
  name: string;
  sounding: string;
  occurrences: number;
  difficulty: number;
  defined: boolean;
}

export interface SongPlan {
  title: string | null;
  key: string;
  capo: number;
  why: string;
  transpose: number;
  scope: 'per-chord' | 'per-occurrence';
  cost: number;
  difficulty: number;
  movement: number;
  exact: boolean;
  chords: PlannedChord[];
  sequence: {line: number; column: number; written: string; chord: number | null}[];
  problems: SongProblem[];
}

export function search(chord: string, options?: SearchOptions): SearchResult;
export function name(fingering: string, options?: NameOptions): NameResult;
export function readChordText(chordText: string): ChordTextReading;
export function svg(fingerings: string | {notation: string}, options?: SvgOptions & {sheet?: false}): string[];
export function svg(fingerings: (string | {notation: string})[], options?: SvgOptions & {sheet?: false}): string[];
export function svg(fingerings: string | {notation: string} | (string | {notation: string})[],
                    options: SvgOptions & {sheet: true}): string;
export function instruments(): Instrument[];
export function chordTypes(): ChordType[];
export function song(chordpro: string, options?: SongOptions & {format?: 'json'}): SongPlan;
export function song(chordpro: string, options: SongOptions & {format: 'chordpro' | 'text' | 'svg'}):
  {text: string; problems: SongProblem[]};
/** Bytes the module's allocator holds now. */
export function heapInUse(): number;
