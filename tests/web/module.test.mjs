// zandrel.wasm in Node against the native libraries: seeded random sessions of
// calls give the VST 2 library's bits, readings, texts and state, and control
// ports give the LV2 binary's bits; then what only the module's interface has.
// A failure prints its seed; ZANDREL_SEED=N replays it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { instantiateSync, ZandrelEffect, PARAMETERS, PROGRAMS, STATE_BYTES } from '../../web/page/effect.js';
import { MAX_FRAMES, randomSource, randomPool, randomSession, replayInModule, replayNatively, floatBits }
  from './session.mjs';

const bytes = readFileSync(process.env.ZANDREL_WASM);
const driver = process.env.ZANDREL_DRIVER;
const freshEffect = () => new ZandrelEffect(instantiateSync(bytes), MAX_FRAMES, 44100);

function seedOf() {
  const fixed = process.env.ZANDREL_SEED;
  return fixed ? Number(fixed) >>> 0 : (Math.random() * 2 ** 32) >>> 0;
}

// Replays `sessions` sessions and names the first line that differs.
function expectSameTranscripts(face, sessions, calls) {
  const seed = seedOf();
  const random = randomSource(seed);
  for (let s = 0; s < sessions; ++s) {
    const pool = randomPool(random, 4 * MAX_FRAMES);
    const session = randomSession(random, face, calls, pool.length);
    const expected = replayNatively(driver, face, session, pool);
    const actual = replayInModule(freshEffect(), face, session, pool);
    const at = expected.findIndex((line, i) => line !== actual[i]);
    if (at >= 0 || actual.length !== expected.length) {
      const where = at >= 0 ? at : Math.min(actual.length, expected.length);
      assert.fail(`session ${s} (replay with ZANDREL_SEED=${seed}), transcript line ${where}:\n` +
        `  native: ${String(expected[where]).slice(0, 300)}\n  module: ${String(actual[where]).slice(0, 300)}\n` +
        `  calls:\n    ${session.join('\n    ')}`);
    }
  }
}

test('the module imports nothing but WASI proc_exit', () => {
  const imports = WebAssembly.Module.imports(new WebAssembly.Module(bytes));
  assert.deepEqual(imports.map(({ module, name }) => `${module}.${name}`), ['wasi_snapshot_preview1.proc_exit']);
});

test('random calls give the VST 2 library bits, readings, texts and state', () => {
  expectSameTranscripts('vst2', 12, 90);
});

test('control ports moved in any order give the LV2 binary bits', () => {
  expectSameTranscripts('lv2', 12, 90);
});

test('every program loads as in the VST 2 library, and names the others', () => {
  const session = [];
  for (let p = 0; p < PROGRAMS; ++p) session.push(`program ${p}`);
  const pool = new Float32Array(16);
  const expected = replayNatively(driver, 'vst2', session, pool);
  const effect = freshEffect();
  assert.deepEqual(replayInModule(effect, 'vst2', session, pool), expected);
  const names = expected.filter((line) => line.startsWith('program ')).map((line) => line.match(/\[(.*)\]/)[1]);
  assert.deepEqual(names, ['Zandrel', 'Inverter', '+ve Rectifier', '-ve Rectifier', '-6 dB']);
  // After program 4, every program number still names its program.
  assert.deepEqual(Array.from({ length: PROGRAMS }, (_, p) => effect.programName(p)), names);
});

test('calls outside the contract change nothing and give empty texts', () => {
  const effect = freshEffect();
  const { wasm, handle } = effect;
  const before = effect.saveState();
  effect.text.fill(0x41);
  for (const index of [-1, PARAMETERS, 1 << 30]) {
    assert.equal(effect.parameterName(index), '');
    assert.equal(effect.parameterDisplay(index), '');
    assert.equal(effect.parameterLabel(index), '');
    assert.equal(effect.getParameter(index), 0);
    effect.setControl(index, 1);
  }
  assert.equal(effect.programName(PROGRAMS), '');
  assert.equal(effect.programName(-1), '');
  // A null handle or buffer is ignored; a null handle reads as 0.
  wasm.zandrel_set_parameter(0, 1, 0.5);
  wasm.zandrel_process(0, 8, 8, 8, 8, 4);
  assert.equal(wasm.zandrel_get_parameter(0, 1), 0);
  assert.equal(wasm.zandrel_get_program(0), 0);
  wasm.zandrel_destroy(0);
  effect.outLeft.fill(7);
  for (const frames of [0, -1, -2147483648]) effect.process(frames);
  wasm.zandrel_process(handle, 0, effect.inRight.byteOffset, effect.outLeft.byteOffset, effect.outRight.byteOffset, 4);
  assert.ok(effect.outLeft.every((x) => x === 7));
  assert.deepEqual(effect.saveState(), before);
});

test('a saved state restores into a fresh instance; other bytes change nothing', () => {
  const random = randomSource(seedOf());
  const effect = freshEffect();
  effect.setProgram(2);
  for (let i = 0; i < PARAMETERS; ++i) effect.setParameter(i, Math.fround(random.next()));
  const saved = effect.saveState();
  assert.equal(saved.length, STATE_BYTES);
  const copy = freshEffect();
  assert.ok(copy.loadState(saved));
  assert.deepEqual(copy.saveState(), saved);
  const readings = (e) => Array.from({ length: PARAMETERS }, (_, i) => floatBits(e.getParameter(i)));
  assert.deepEqual(readings(copy), readings(effect));

  const other = freshEffect();
  const fresh = other.saveState();
  const damaged = saved.slice();
  damaged[30] ^= 1;
  for (const bytes of [damaged, saved.subarray(0, STATE_BYTES - 1), new Uint8Array(STATE_BYTES)])
    assert.equal(other.loadState(bytes), false);
  assert.equal(other.wasm.zandrel_load_state(other.handle, other.stateAddress, -1), 0);
  assert.deepEqual(other.saveState(), fresh);
});

test('a control moved after a parameter, a program or a restored state changes only itself', () => {
  // 1-Stream From Left builds a mask no reading gives back, so re-sending the
  // other parameters would change the sound.
  const fromLeft = (e) => [[5, 0.5], [0, 0.25], [2, 1], [1, 0]].forEach(([i, x]) => e.setParameter(i, x));
  const setups = {
    parameters: fromLeft,
    program: (e) => { fromLeft(e); e.setProgram(2); },
    state: (e) => { const source = freshEffect(); fromLeft(source); e.loadState(source.saveState()); },
  };
  for (const [name, setup] of Object.entries(setups)) {
    const e = freshEffect();
    setup(e);
    const before = e.saveState();
    e.setControl(6, 0.5);
    e.process(0);
    const after = e.saveState();
    // Only master (bytes 12..15) and the checksum (72..75) may differ.
    const unchanged = (bytes) => [...bytes.subarray(0, 12), ...bytes.subarray(16, 72)];
    assert.deepEqual(unchanged(after), unchanged(before), name);
    assert.equal(e.getParameter(6), 0.5, name);
  }
});
