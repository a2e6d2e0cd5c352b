// Bad input of every kind, ten thousand times: each call throws a TavriloError (never
// anything else), and afterwards the module answers normal requests exactly as before with
// its allocator holding what it held.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {loadPackage} from './support.mjs';

const tavrilo = await loadPackage();
const {TavriloError} = tavrilo;

let state = 12345;
const next = (n) => (state = (state * 1103515245 + 12345) % 2147483648) % n;
const alphabet = 'ABCDEFGHm#b♭♯/()+-°ø^Δ0123456789 ,[]xX\u0000\uD800\uDFFF\u00E9=<>';
const junk = (length) => Array.from({length}, () => alphabet[next(alphabet.length)]).join('');

// One bad call of each kind; `i` picks the variant.
const kinds = [
  (i) => tavrilo.search(junk(1 + (i % 12)) + 'Q'),
  (i) => tavrilo.search('H' + junk(i % 5)),
  () => tavrilo.search('C'.repeat(5000) + 'x'),
  () => tavrilo.search(''),
  () => tavrilo.search(42),
  () => tavrilo.search(null),
  () => tavrilo.search('C\u0000m'),
  (i) => tavrilo.search('C', {capo: [-1, 99, 'x', 2.5, NaN, {}][i % 6]}),
  (i) => tavrilo.search('C', {tuning: [[], [40], 'Q9,Z2', [1, 2, 3, 4, 5, 6, 7, 8]][i % 4]}),
  (i) => tavrilo.search('C', {instrument: ['banjo-9', 'list', '', '\u0000'][i % 4]}),
  (i) => tavrilo.search('C', {rules: [['nonsense'], ['top-note=Q'], 'no-barre', [7]][i % 4]}),
  (i) => tavrilo.search('C', {order: ['size', '--help', 3][i % 3]}),
  (i) => tavrilo.search('C', {limit: [-1, 'all'][i % 2]}),
  (i) => tavrilo.search('C', {bogus: true, [junk(3)]: 1}),
  () => tavrilo.search('C', 'capo=2'),
  () => tavrilo.search('C', {rules: ['no-barre'], secondBarre: 'yes'}),
  (i) => tavrilo.name(junk(i % 10)),
  () => tavrilo.name('[9 9 9 9 9 9 9 9]'),
  () => tavrilo.name('[2 X 3 4 3 9]'),
  () => tavrilo.name('x02010', {capo: 3}),
  (i) => tavrilo.readChordText(junk(1 + (i % 8)) + '#b#'),
  (i) => tavrilo.svg(['x32010', junk(4) + 'y'], {sheet: i % 2 === 0}),
  () => tavrilo.svg([{}]),
  () => tavrilo.svg('x32010', {labels: 'colours'}),
  (i) => tavrilo.song('[' + junk(i % 6) + '\u0000', {}),
  () => tavrilo.song('[Am]la', {capo: 'sometimes'}),
  () => tavrilo.song('[Am]la', {transpose: 99}),
  () => tavrilo.song('[Am]la', {format: 'pdf'}),
  () => tavrilo.song(undefined),
];

const normal = () => [
  tavrilo.search('Am7', {limit: 5}),
  tavrilo.search('G', {instrument: 'ukulele', rules: ['no-barre']}),
  tavrilo.search('D/F#', {capo: 2, order: 'ease', svg: true, limit: 3}),
  tavrilo.name('x32010'),
  tavrilo.svg(['x32010', '320003'], {sheet: true}),
  tavrilo.song('[Am]one [F]two [C]three [G]four', {capo: 'auto'}),
];

test('10,000 bad inputs each throw a TavriloError and leave the module as it was', () => {
  const before = normal();
  // A first round settles what the allocator keeps for itself (pools, the answer buffer).
  const round = (count) => {
    for (let i = 0; i < count; ++i) {
      const kind = kinds[i % kinds.length];
      assert.throws(() => kind(i), (error) => {
        assert.ok(error instanceof TavriloError, 'not a TavriloError: ' + error);
        assert.ok(error.message.length > 0);
        return true;
      }, 'bad input ' + (i % kinds.length) + ' was accepted');
    }
  };
  round(kinds.length * 20);
  normal();
  const heap = tavrilo.heapInUse();
  round(10000);
  assert.deepEqual(normal(), before);
  // The allocator's figure moves by a page or so with what the caches happen to hold; a
  // leak of even one block per bad call would hold at least 80,000 bytes more.
  const growth = tavrilo.heapInUse() - heap;
  assert.ok(growth < 8192, 'the allocator holds ' + growth + ' bytes more');
});

test('the library\'s message reaches the caller', () => {
  assert.throws(() => tavrilo.search('Hm7'), {name: 'TavriloError', message: /^Invalid root note "H"/});
  assert.throws(() => tavrilo.search('C', {capo: 99}), {message: /--capo 99 is out of range/});
  assert.throws(() => tavrilo.search('C', {caop: 2}), {message: "unknown option 'caop'"});
  assert.throws(() => tavrilo.name('[2 X 3 4 3 9]'), {message: /spanning more than 4 frets/});
  assert.throws(() => tavrilo.readChordText('C7b9#9b9'),
    (error) => error.details.part === 'alteration' && error.details.chord === 'C7b9#9b9');
});
