// The npm package as a user gets it: `npm pack`, installed from the tarball into an empty
// project with no network, imported from an ES module and type-checked from TypeScript
// (the compiler pinned in web/tests/browser).
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdirSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {fileURLToPath} from 'node:url';
import {loadPackage, packageDir} from './support.mjs';

await loadPackage();
const work = process.env.TAVRILO_TESTS_WORK;
const tsc = fileURLToPath(new URL('../../web/tests/browser/node_modules/typescript/bin/tsc',
  import.meta.url));
if (!work) process.exit(77);

const run = (program, args, cwd) =>
  execFileSync(program, args, {cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe']});

test('the tarball installs offline and works from JavaScript and TypeScript', () => {
  rmSync(work, {recursive: true, force: true});
  const project = work + '/project';
  mkdirSync(project, {recursive: true});
  run('npm', ['pack', '--pack-destination', work, '--silent'], packageDir);
  const tarball = readdirSync(work).find((f) => f.endsWith('.tgz'));
  assert.ok(tarball, 'npm pack made no tarball');

  writeFileSync(project + '/package.json', JSON.stringify({name: 'user', private: true, type: 'module'}));
  // --offline: npm may not reach a registry for anything.
  run('npm', ['install', '--offline', '--no-audit', '--no-fund', '../' + tarball], project);
  const installed = readdirSync(project + '/node_modules/tavrilo').sort();
  assert.deepEqual(installed, ['README.md', 'index.d.ts', 'index.js', 'package.json',
    'tavrilo_engine.mjs', 'tavrilo_engine.wasm']);

  writeFileSync(project + '/example.mjs', `
import {search, name, TavriloError} from 'tavrilo';
const am7 = search('Am7', {limit: 1});
let refused = '';
try { search('Hm7'); } catch (e) { if (e instanceof TavriloError) refused = e.message; }
console.log(JSON.stringify([am7.fingerings[0].notation, name('x32010').names[0].chord, refused]));
`);
  const [first, named, refused] = JSON.parse(run('node', ['example.mjs'], project));
  assert.equal(first, '[X 0R 2 0 1 0]');
  assert.equal(named, 'C');
  assert.match(refused, /^Invalid root note "H"/);

  if (!existsSync(tsc)) {
    console.log('# no TypeScript compiler (npm ci in web/tests/browser): types not checked');
    return;
  }
  writeFileSync(project + '/example.ts', `
import {search, svg, song, instruments, TavriloError, type SearchResult} from 'tavrilo';
const result: SearchResult = search('G', {instrument: 'ukulele', rules: ['no-barre'], capo: 2});
const sheet: string = svg(result.fingerings, {sheet: true});
const diagrams: string[] = svg('x32010');
const planned: number = song('[Am]la [F]la').cost;
const chordpro: string = song('[Am]la', {format: 'chordpro'}).text;
const names: string[] = instruments().map((i) => i.name);
const error: TavriloError | null = null;
export {sheet, diagrams, planned, chordpro, names, error};
`);
  writeFileSync(project + '/bad.ts', `
import {search} from 'tavrilo';
search('G', {capo: true});
`);
  const options = ['--noEmit', '--strict', '--module', 'nodenext', '--moduleResolution', 'nodenext',
    '--target', 'es2022'];
  run('node', [tsc, ...options, 'example.ts'], project);
  // The declarations must also catch a wrong option, or they check nothing.
  assert.throws(() => run('node', [tsc, ...options, 'bad.ts'], project),
    (error) => /bad\.ts\(3,14\): error TS2322/.test(error.stdout));
});
