// The module's cost beside the native code on one batch of searches, and its size and
// start-up. Run from a release build:
//   node wasm/bench/compare.mjs build/wasm/package build/release/bin/tavrilo_batch_native
// Prints the wasm size raw and gzipped, the time from import to the first search's answer,
// and the time per search in Node (through the API, and the module's call alone) beside
// the native code's, with their ratio.
import {execFileSync} from 'node:child_process';
import {readFileSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {pathToFileURL} from 'node:url';
import {gzipSync} from 'node:zlib';
import {groupChords, groups} from '../tests/batch.mjs';

const [packageDir, nativeDriver, roundsText = '5'] = process.argv.slice(2);
const rounds = Number(roundsText);

const start = performance.now();
const tavrilo = await import(pathToFileURL(packageDir + '/index.js').href);
tavrilo.search('Am7');
const firstSearch = performance.now() - start;

// The equality test's batch: chord types × roots over four instruments and their rules.
const types = tavrilo.chordTypes().map((t) => t.symbol);
const batch = [];
groups.forEach(([options, args], g) => {
  for (const chord of groupChords(types, g)) {
    batch.push({chord, options: {...options, limit: 40}, args: ['tavrilo', '--json', '--limit=40', ...args, '--', chord]});
  }
});

const timed = (search) => {
  for (const b of batch) search(b);
  const t = performance.now();
  for (let r = 0; r < rounds; ++r) for (const b of batch) search(b);
  return (performance.now() - t) * 1e6 / (rounds * batch.length);
};
const api = timed((b) => {
  try { tavrilo.search(b.chord, b.options); } catch (e) { /* a chord the catalogue cannot read */ }
});

// The module's own call, without the API's options and JSON.parse around it.
const engine = await (await import(pathToFileURL(packageDir + '/tavrilo_engine.mjs').href)).default({
  wasmBinary: readFileSync(packageDir + '/tavrilo_engine.wasm'),
});
const encoder = new TextEncoder();
// The command's words ("--capo=2", "--reach") as the module's option pairs, then the chord.
for (const b of batch) {
  const pairs = b.args.slice(2, -2).map((word) => {
    const equals = word.indexOf('=');
    return equals < 0 ? [word.slice(2), ''] : [word.slice(2, equals), word.slice(equals + 1)];
  });
  b.texts = [...pairs.flat(), b.chord];
  b.pairs = pairs.length;
}
const call = timed((b) => {
  const bytes = b.texts.map((a) => encoder.encode(a + '\0'));
  const at = engine._malloc(bytes.reduce((n, x) => n + x.length, 0));
  let p = at;
  for (const x of bytes) {
    engine.HEAPU8.set(x, p);
    p += x.length;
  }
  engine._tavrilo_search(at, b.pairs, 0);
  engine._free(at);
});

const file = tmpdir() + '/tavrilo-batch-' + process.pid + '.txt';
writeFileSync(file, batch.map((b) => b.args.join('\t')).join('\n') + '\n');
const native = Number(execFileSync(nativeDriver, [file, String(rounds)], {encoding: 'utf8'}).split(' ')[0]);

const wasm = readFileSync(packageDir + '/tavrilo_engine.wasm');
const js = readFileSync(packageDir + '/tavrilo_engine.mjs').length + readFileSync(packageDir + '/index.js').length;
const kb = (n) => (n / 1024).toFixed(0) + ' KiB';
console.log('wasm: ' + kb(wasm.length) + ' raw, ' + kb(gzipSync(wasm, {level: 9}).length) +
            ' gzip; loader and API ' + kb(js));
console.log('import to first answer: ' + firstSearch.toFixed(0) + ' ms');
const us = (ns) => (ns / 1000).toFixed(1) + ' us';
console.log(batch.length + ' searches x ' + rounds + ', a search: native ' + us(native) +
            '; module through the API ' + us(api) + ' (' + (api / native).toFixed(2) + 'x), ' +
            'its call alone ' + us(call) + ' (' + (call / native).toFixed(2) + 'x)');
