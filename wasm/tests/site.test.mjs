// tavrilo site: the page and the engine written as static files, each as the build made it;
// refused whole when the engine is missing. Leaves the site in TAVRILO_TESTS_WORK/site for
// the page's browser tests.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {existsSync, readFileSync, readdirSync, rmSync} from 'node:fs';
import {loadPackage, packageDir, program} from './support.mjs';

await loadPackage();
const work = process.env.TAVRILO_TESTS_WORK;
if (!program || !work) process.exit(77);
const page = new URL('../../web/page/', import.meta.url);

test('tavrilo site writes the page and the engine', () => {
  const site = work + '/site';
  rmSync(site, {recursive: true, force: true});
  const run = spawnSync(program, ['site', '--module', packageDir, site], {encoding: 'utf8'});
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(readdirSync(site).sort(), [...readdirSync(page), 'tavrilo'].sort());
  for (const name of readdirSync(page)) {
    assert.deepEqual(readFileSync(site + '/' + name), readFileSync(new URL(name, page)), name);
  }
  for (const name of ['index.js', 'tavrilo_engine.mjs', 'tavrilo_engine.wasm']) {
    assert.deepEqual(readFileSync(site + '/tavrilo/' + name), readFileSync(packageDir + '/' + name), name);
  }
});

test('without the engine or a folder, site writes nothing and says why', () => {
  const site = work + '/no-site';
  rmSync(site, {recursive: true, force: true});
  for (const [args, status, message] of [
    [['site', '--module', work + '/nowhere', site], 1, /^tavrilo: site: no WebAssembly engine in /],
    [['site'], 2, /^tavrilo: site needs a folder/],
    [['site', site, site + '2'], 2, /^tavrilo: site writes one folder, got 2/],
    [['site', '--port', '8080', site], 2, /^tavrilo: site does not take '--port'/],
  ]) {
    const run = spawnSync(program, args, {encoding: 'utf8'});
    assert.equal(run.status, status, args.join(' '));
    assert.match(run.stderr, message);
    assert.equal(existsSync(site), false);
  }
});
