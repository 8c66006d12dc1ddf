// ns per sample of zandrel_process in Node, with the settings and the kind of
// input the native benchmark (KernelBench.cpp) uses: XOR, gate on, wet 0.8,
// dry 0.35, master 0.9, replacing, stereo blocks of 64, 512 and 4096 frames,
// each call the next block of a long noise signal in the module's memory.
//
//   node bench/web-bench.mjs build/web/page/zandrel.wasm [--runs 5] [--seconds 0.5]
import { readFileSync } from 'node:fs';
import { instantiateSync } from '../web/page/effect.js';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
};
const runs = option('--runs', 5);
const seconds = option('--seconds', 0.5);
const wasm = instantiateSync(readFileSync(args[0] ?? 'build/web/page/zandrel.wasm'));

const SIGNAL = 1 << 16;
const handle = wasm.zandrel_create(44100);
for (const [index, value] of [[3, 0.1], [0, 0.8], [2, 0.8], [1, 0.35], [6, 0.9]])
  wasm.zandrel_set_parameter(handle, index, value);
const signal = [0, 1].map(() => wasm.zandrel_alloc(4 * SIGNAL));
const output = [0, 1].map(() => wasm.zandrel_alloc(4 * 4096));
let seed = 0x5eed;
for (const address of signal) {
  const view = new Float32Array(wasm.memory.buffer, address, SIGNAL);
  for (let i = 0; i < SIGNAL; ++i) {
    seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
    view[i] = (seed / 2 ** 32) * 2 - 1 || 0.5;  // no zeros, as the native benchmark
  }
}

function nsPerSample(frames) {
  let position = 0;
  const block = () => {
    wasm.zandrel_process(handle, signal[0] + 4 * position, signal[1] + 4 * position, output[0], output[1], frames);
    position = (position + frames) % (SIGNAL - frames);
  };
  for (let i = 0; i < 2000; ++i) block();
  const results = [];
  for (let r = 0; r < runs; ++r) {
    let calls = 0;
    const start = process.hrtime.bigint();
    const end = start + BigInt(Math.round(seconds * 1e9));
    let now = start;
    while (now < end) {
      for (let i = 0; i < 64; ++i) block();
      calls += 64;
      now = process.hrtime.bigint();
    }
    results.push(Number(now - start) / (calls * frames * 2));
  }
  results.sort((a, b) => a - b);
  return results;
}

console.log(`zandrel_process in Node ${process.version}, XOR replacing, ${runs} runs of ${seconds} s`);
console.log('frames  median ns/sample  min ns/sample');
for (const frames of [64, 512, 4096]) {
  const r = nsPerSample(frames);
  console.log(`${String(frames).padStart(6)}  ${r[r.length >> 1].toFixed(3).padStart(16)}  ${r[0].toFixed(3).padStart(13)}`);
}
