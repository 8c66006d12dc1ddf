// The effect in the audio thread. The page sends the whole state whenever a
// control or program changes; a message arrives between two blocks, so the
// new state applies from the start of the next. Nothing is allocated per block.
import { instantiateSync, ZandrelEffect } from './effect.js';

const QUANTUM = 128;

class ZandrelProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { wasm, state, bypass } = options.processorOptions;
    this.effect = new ZandrelEffect(instantiateSync(wasm), QUANTUM, sampleRate);
    this.effect.loadState(state);
    this.bypass = Boolean(bypass);
    this.silence = new Float32Array(QUANTUM);
    this.port.onmessage = ({ data }) => {
      if (data.state) this.effect.loadState(data.state);
      if ('bypass' in data) this.bypass = data.bypass;
    };
  }

  process(inputs, outputs) {
    const input = inputs[0];
    const [outLeft, outRight] = outputs[0];
    // No input once the source has stopped; a mono one arrives up-mixed to both.
    const left = input[0] ?? this.silence;
    const right = input[1] ?? left;
    if (this.bypass) {
      outLeft.set(left);
      outRight.set(right);
    } else if (outLeft.length === QUANTUM) {
      this.run(left, right, outLeft, outRight);
    } else {
      // Render quanta other than 128 frames, in pieces (these views allocate).
      for (let start = 0; start < outLeft.length; start += QUANTUM) {
        const end = Math.min(start + QUANTUM, outLeft.length);
        const piece = (channel) => channel.subarray(start, end);
        this.run(piece(left), piece(right), piece(outLeft), piece(outRight));
      }
    }
    return true;
  }

  run(left, right, outLeft, outRight) {
    const e = this.effect;
    const frames = left.length;
    e.inLeft.set(left);
    e.inRight.set(right);
    e.process(frames);
    outLeft.set(frames === QUANTUM ? e.outLeft : e.outLeft.subarray(0, frames));
    outRight.set(frames === QUANTUM ? e.outRight : e.outRight.subarray(0, frames));
  }
}

registerProcessor('zandrel', ZandrelProcessor);
