// zandrel.wasm as one effect instance with buffers of its own in the module's
// memory: the functions of docs/web.md behind plain methods. The page, its
// audio worklet, the benchmark and the tests all hold the module through this.

export const PARAMETERS = 7;
export const PROGRAMS = 5;
export const STATE_BYTES = 76;
const TEXT_BYTES = 32;

// The module's only import: the C library's abort, which must not return.
const imports = {
  wasi_snapshot_preview1: {
    proc_exit(code) {
      throw new Error(`zandrel.wasm aborted (${code})`);
    },
  },
};

function ready(instance) {
  instance.exports._initialize?.();
  return instance.exports;
}

// The main thread of a page may not compile a module of this size synchronously.
export async function instantiate(bytes) {
  const module = await WebAssembly.compile(bytes);
  return ready(await WebAssembly.instantiate(module, imports));
}

// For a worklet or a worker, where a synchronous start is allowed.
export function instantiateSync(bytes) {
  return ready(new WebAssembly.Instance(new WebAssembly.Module(bytes), imports));
}

// Texts are ASCII: read them without TextDecoder, which a worklet lacks.
function textAt(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length && bytes[i] !== 0; ++i) text += String.fromCharCode(bytes[i]);
  return text;
}

export class ZandrelEffect {
  // `frames`: the largest block process() takes. The memory never grows, so
  // the views made here stay valid.
  constructor(wasm, frames = 128, sampleRate = 48000) {
    this.wasm = wasm;
    this.frames = frames;
    this.handle = wasm.zandrel_create(sampleRate);
    const bytes = 16 * frames + TEXT_BYTES + STATE_BYTES;
    this.base = this.handle ? wasm.zandrel_alloc(bytes) : 0;
    if (!this.base) throw new Error('zandrel.wasm: no memory for another instance');
    const memory = wasm.memory.buffer;
    const channel = (i) => new Float32Array(memory, this.base + 4 * frames * i, frames);
    [this.inLeft, this.inRight, this.outLeft, this.outRight] = [0, 1, 2, 3].map(channel);
    this.textAddress = this.base + 16 * frames;
    this.text = new Uint8Array(memory, this.textAddress, TEXT_BYTES);
    this.stateAddress = this.textAddress + TEXT_BYTES;
    this.state = new Uint8Array(memory, this.stateAddress, STATE_BYTES);
  }

  destroy() {
    this.wasm.zandrel_free(this.base);
    this.wasm.zandrel_destroy(this.handle);
    this.handle = 0;
  }

  setParameter(index, value) { this.wasm.zandrel_set_parameter(this.handle, index, value); }
  getParameter(index) { return this.wasm.zandrel_get_parameter(this.handle, index); }
  setControl(index, value) { this.wasm.zandrel_set_control(this.handle, index, value); }
  setProgram(program) { this.wasm.zandrel_set_program(this.handle, program); }
  program() { return this.wasm.zandrel_get_program(this.handle); }

  #read(fn, index) {
    this.text[0] = 0;
    fn(this.handle, index, this.textAddress);
    return textAt(this.text);
  }
  parameterName(index) { return this.#read(this.wasm.zandrel_parameter_name, index); }
  parameterDisplay(index) { return this.#read(this.wasm.zandrel_parameter_display, index); }
  parameterLabel(index) { return this.#read(this.wasm.zandrel_parameter_label, index); }
  programName(program) { return this.#read(this.wasm.zandrel_program_name, program); }

  // A copy of the whole state, for another instance's loadState.
  saveState() {
    this.wasm.zandrel_save_state(this.handle, this.stateAddress);
    return this.state.slice();
  }
  // Without allocating, so the audio thread may call it.
  loadState(bytes) {
    if (bytes.length !== STATE_BYTES) return false;
    this.state.set(bytes);
    return this.wasm.zandrel_load_state(this.handle, this.stateAddress, bytes.length) === 1;
  }

  // Replaces outLeft and outRight from inLeft and inRight, or, in place, the
  // inputs themselves; the control ports apply first (0 frames applies only them).
  process(frames, inPlace = false) {
    const a = this.inLeft.byteOffset, b = this.inRight.byteOffset;
    const c = inPlace ? a : this.outLeft.byteOffset, d = inPlace ? b : this.outRight.byteOffset;
    this.wasm.zandrel_process(this.handle, a, b, c, d, frames);
  }
}
