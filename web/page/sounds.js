// The page's test sounds, made here rather than shipped: a strummed chord,
// white noise and a sine sweep, as {sampleRate, channels: [left, right]}.

export const TEST_SOUNDS = { chord: 'Chord', noise: 'Noise', sweep: 'Sine sweep' };
const RATE = 44100;

// G major over three octaves, strummed down on the left and up on the right.
function chord() {
  const notes = [98.0, 123.47, 146.83, 196.0, 293.66, 392.0];
  const length = Math.round(2.5 * RATE);
  const channels = [new Float32Array(length), new Float32Array(length)];
  channels.forEach((out, side) => {
    notes.forEach((frequency, n) => {
      const start = Math.round(0.04 * (side === 0 ? n : notes.length - 1 - n) * RATE);
      for (let i = start; i < length; ++i) {
        const t = (i - start) / RATE;
        let tone = 0;
        for (let h = 1; h <= 5; ++h) tone += Math.sin(2 * Math.PI * frequency * h * t) / h;
        out[i] += 0.09 * tone * Math.exp(-2.2 * t) * Math.min(1, t * 400);
      }
    });
  });
  return channels;
}

// Reproducible: the same noise on every visit.
function noise() {
  const length = 2 * RATE;
  let seed = 0x2545f491;
  const next = () => {
    seed ^= seed << 13;
    seed ^= seed >>> 17;
    seed ^= seed << 5;
    return (seed >>> 0) / 2 ** 32 - 0.5;
  };
  return [0, 1].map(() => Float32Array.from({ length }, () => next()));
}

// 20 Hz to 20 kHz, exponential, at -3 dBFS, the same on both sides.
function sweep() {
  const seconds = 4;
  const length = seconds * RATE;
  const ratio = Math.log(20000 / 20);
  const wave = Float32Array.from({ length }, (_, i) => {
    const phase = ((2 * Math.PI * 20 * seconds) / ratio) * (Math.exp((ratio * i) / length) - 1);
    return Math.SQRT1_2 * Math.sin(phase);
  });
  return [wave, wave.slice()];
}

const makers = { chord, noise, sweep };

export function makeTestSound(name) {
  return { sampleRate: RATE, channels: makers[name]() };
}
