// The module against the native command on the same batch: chord types × roots × four
// instruments × rule sets searched, typed fingerings named, and the lists and a song; every
// answer must equal the command's --json field for field.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {groups, groupChords} from './batch.mjs';
import {answerOf, command, loadPackage, program} from './support.mjs';

const tavrilo = await loadPackage();
if (!program) process.exit(77);

const types = command(['--types', '--json']).map((t) => t.symbol);

test('at least 300 searches equal the command\'s --json', () => {
  let searches = 0;
  groups.forEach(([options, args], g) => {
    // A different slice of the catalogue and the roots for each group, ending on bad texts.
    const chords = [...groupChords(types, g), 'Hm7', 'C7b9#9b9', 'Am/Q'];
    const expected = command(['--json', '--limit=40', ...args, '--', ...chords]);
    assert.equal(expected.length, chords.length);
    chords.forEach((chord, i) => {
      const got = answerOf(() => tavrilo.search(chord, {...options, limit: 40}));
      assert.deepEqual(got, expected[i], chord + ' with ' + JSON.stringify(options));
      ++searches;
    });
  });
  assert.ok(searches >= 300);
});

test('at least 200 namings equal the command\'s --name --json', () => {
  // Shapes on every string of a guitar and a ukulele, a few muted, some refused.
  let state = 7;
  const next = (n) => (state = (state * 1103515245 + 12345) % 2147483648) % n;
  let named = 0;
  for (const [options, args, strings] of [[{}, [], 6], [{instrument: 'ukulele'}, ['--instrument=ukulele'], 4],
    [{capo: 3}, ['--capo=3'], 6]]) {
    const shapes = [];
    for (let i = 0; i < 70; ++i) {
      const frets = [];
      for (let s = 0; s < strings; ++s) frets.push(next(4) === 0 ? 'X' : String(next(8)));
      shapes.push('[' + frets.join(' ') + ']');
    }
    shapes.push('x3201', 'nonsense');
    const expected = command(['--name', '--json', ...args, '--', ...shapes]);
    shapes.forEach((shape, i) => {
      assert.deepEqual(answerOf(() => tavrilo.name(shape, options)), expected[i], shape);
      ++named;
    });
  }
  assert.ok(named >= 200);
});

test('the instruments, the chord types and a song equal the command\'s', () => {
  assert.deepEqual(tavrilo.instruments(), command(['--instrument', 'list', '--json']));
  assert.deepEqual(tavrilo.chordTypes(), command(['--types', '--json']));
  const song = '{title: Road}\n[Am]Down the [F]road, [C]over the [G]hill\n[Dm7]and [E7]back\n';
  for (const [options, args] of [[{}, []], [{capo: 'auto', instrument: 'ukulele'}, ['--capo=auto', '--instrument=ukulele']]]) {
    assert.deepEqual(tavrilo.song(song, options), command(['song', '--json', ...args, '-'], song)[0]);
  }
});
