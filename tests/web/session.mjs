// Seeded random sessions of calls, replayed through the module here and
// through the native libraries by web_session_driver, both printing the same
// transcript: the outputs of every block and, for VST 2 sessions, every
// reading, text and the state chunk after every call.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PARAMETERS } from '../../web/page/effect.js';

export const MAX_FRAMES = 4099;
const FRAME_COUNTS = [0, 1, 2, 3, 5, 16, 31, 64, 127, 128, 129, 500, 1023, MAX_FRAMES];
const PROGRAM_NUMBERS = [-2147483648, -7, -1, 0, 1, 2, 3, 4, 5, 6, 1 << 30, 2147483647];
// Where a wrong order or a precision slip shows first: the steps of the
// operator, stream and mask tables, and values no host should send.
const STEP_VALUES = [0, 0.192307711, 0.384615421, 0.576923132, 0.769230843, 0.961538553, 0.416666657, 0.833333313,
  0.5, 0.5 - 2 ** -16, 0.5 + 2 ** -16, 1];
const HOSTILE_VALUES = [NaN, Infinity, -Infinity, -1, 1.5, 1e30, -1e-30, 2 ** -149, -0];

// xorshift32: small, and the same sequence wherever it runs.
export function randomSource(seed) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 2 ** 32;
  };
  return { next, pick: (list) => list[Math.floor(next() * list.length)], below: (n) => Math.floor(next() * n) };
}

const scratch = new DataView(new ArrayBuffer(4));
export function floatBits(x) {
  scratch.setFloat32(0, x, true);
  return scratch.getUint32(0, true);
}
const hex32 = (bits) => bits.toString(16).toUpperCase().padStart(8, '0');

function randomValue(random) {
  const kind = random.below(8);
  if (kind === 0) return random.pick(HOSTILE_VALUES);
  if (kind <= 2) return random.pick(STEP_VALUES);
  return Math.fround(random.next());
}

// Audio mostly in -1.5..1.5, with zeros, signed zeros, NaN, infinities and full scale mixed in.
export function randomPool(random, length) {
  const special = [0, -0, NaN, Infinity, 1];
  return Float32Array.from({ length }, () => (random.below(16) === 0 ? random.pick(special) : 3 * random.next() - 1.5));
}

// One call a line, as web_session_driver reads them; `face` is "vst2" or "lv2".
export function randomSession(random, face, calls, poolLength) {
  const lines = [];
  for (let n = 0; n < calls; ++n) {
    const kind = random.below(10);
    if (kind < 4) {
      const frames = random.pick(FRAME_COUNTS);
      lines.push(`process ${frames} ${random.below(poolLength - 2 * frames + 1)} ${random.below(2)}`);
    } else if (face === 'lv2') {
      lines.push(`control ${random.below(PARAMETERS)} ${hex32(floatBits(randomValue(random)))}`);
    } else if (kind < 6) {
      lines.push(`program ${random.pick(PROGRAM_NUMBERS)}`);
    } else {
      // Now and then an index outside the parameters, which changes nothing.
      const index = random.below(12) === 0 ? random.pick([-1, PARAMETERS, 1000]) : random.below(PARAMETERS);
      lines.push(`set ${index} ${hex32(floatBits(randomValue(random)))}`);
    }
  }
  return lines;
}

function samplesLine(channel, words) {
  return [channel, ...Array.from(words, hex32)].join(' ');
}

function statusLines(effect) {
  const readings = Array.from({ length: PARAMETERS }, (_, i) => hex32(floatBits(effect.getParameter(i))));
  const lines = [`readings ${readings.join(' ')}`, `program ${effect.program()} [${effect.programName(effect.program())}]`];
  for (let i = 0; i < PARAMETERS; ++i)
    lines.push(`texts ${i} [${effect.parameterName(i)}] [${effect.parameterDisplay(i)}] [${effect.parameterLabel(i)}]`);
  lines.push(`chunk ${Array.from(effect.saveState(), (b) => b.toString(16).toUpperCase().padStart(2, '0')).join('')}`);
  return lines;
}

// The transcript of a session through the module, `effect` a fresh ZandrelEffect of MAX_FRAMES.
export function replayInModule(effect, face, session, pool) {
  const memory = effect.wasm.memory.buffer;
  const words = (view) => new Uint32Array(memory, view.byteOffset, view.length);
  const poolWords = new Uint32Array(pool.buffer);
  const out = [];
  for (const line of session) {
    const [call, a, b, c] = line.split(' ');
    if (call === 'set') effect.setParameter(Number(a), new Float32Array(new Uint32Array([parseInt(b, 16)]).buffer)[0]);
    else if (call === 'control') effect.setControl(Number(a), new Float32Array(new Uint32Array([parseInt(b, 16)]).buffer)[0]);
    else if (call === 'program') effect.setProgram(Number(a));
    else if (call === 'process') {
      const frames = Number(a), offset = Number(b), inPlace = c === '1';
      // Bits copied as integers, so NaN payloads arrive as they are.
      words(effect.inLeft).set(poolWords.subarray(offset, offset + frames));
      words(effect.inRight).set(poolWords.subarray(offset + frames, offset + 2 * frames));
      effect.process(frames, inPlace);
      out.push(samplesLine('left', words(inPlace ? effect.inLeft : effect.outLeft).subarray(0, frames)));
      out.push(samplesLine('right', words(inPlace ? effect.inRight : effect.outRight).subarray(0, frames)));
    }
    if (face === 'vst2') out.push(...statusLines(effect));
  }
  return out;
}

export function replayNatively(driver, face, session, pool) {
  const folder = mkdtempSync(join(tmpdir(), 'zandrel-web-'));
  try {
    writeFileSync(join(folder, 'session'), session.join('\n') + '\n');
    writeFileSync(join(folder, 'pool'), new Uint8Array(pool.buffer));
    const run = spawnSync(driver, [face, join(folder, 'session'), join(folder, 'pool')],
      { encoding: 'latin1', maxBuffer: 1 << 30 });
    if (run.error) throw run.error;
    if (run.status !== 0) throw new Error(`${driver} exited with ${run.status}: ${run.stderr}`);
    return run.stdout.split('\n').slice(0, -1);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
