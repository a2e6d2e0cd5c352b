// What the module's tests share: the package and the command under test, from the
// environment ctest sets (TAVRILO_WASM_PACKAGE, a built package folder; TAVRILO_PROGRAM,
// the native command). A test without them exits 77, which ctest counts as skipped.
import {spawnSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import {pathToFileURL} from 'node:url';

export const packageDir = process.env.TAVRILO_WASM_PACKAGE;
export const program = process.env.TAVRILO_PROGRAM;

export async function loadPackage() {
  if (!packageDir || !existsSync(packageDir + '/tavrilo_engine.wasm')) {
    console.log('skipped: no built module (cmake --preset wasm && cmake --build --preset wasm)');
    process.exit(77);
  }
  return import(pathToFileURL(packageDir + '/index.js').href);
}

// The command's JSON lines for `args`, whatever its exit status; `input` on its stdin.
export function command(args, input = '') {
  const run = spawnSync(program, args, {input, encoding: 'utf8', maxBuffer: 1 << 28});
  if (run.error) throw run.error;
  return run.stdout.split('\n').filter((line) => line).map((line) => JSON.parse(line));
}

// The module's answer as the command would print it: the result, or the refusal it threw.
export function answerOf(call) {
  try {
    return call();
  } catch (error) {
    if (error.name !== 'TavriloError') throw error;
    return error.details ?? {error: error.message};
  }
}
