// The page: a sound (a file, or a test sound made here), played through the
// effect in an audio worklet; the programs and the seven controls; the
// transfer curve and the waveforms; the processed sound as a WAV file.
//
// One instance on this thread holds the state: controls reach it as control
// ports (applied as the LV2 face applies them, so the mask follows Operator
// and 1-Stream), and after every change its whole state goes to the worklet,
// which the download's offline render starts from too.
import { instantiate, ZandrelEffect, PARAMETERS, PROGRAMS } from './effect.js';
import { TEST_SOUNDS, makeTestSound } from './sounds.js';
import { encodeWav } from './wav.js';
import { drawCurve, drawWaveforms, Envelope } from './draw.js';
import { toAudioBuffer, effectNode, renderOffline, PROCESSOR_URL } from './render.js';

const $ = (id) => document.getElementById(id);
const CHUNK = 4096;
const CURVE_POINTS = 1024;

// How each parameter is moved: a slider with its keyboard step, or a list of
// the values the core reads as each choice.
const CONTROLS = [
  { slider: 1 / 256 },
  { slider: 0.005 },
  { slider: 0.005 },
  { choices: [0, 0.2, 0.4, 0.6, 0.8, 1] },
  { choices: [1, 0] },
  { choices: [0, 0.5, 1] },
  { slider: 0.005 },
];

const page = {
  wasm: null, // the module's bytes, for each worklet
  effect: null,
  ports: new Float32Array(PARAMETERS),
  sound: null, // { name, sampleRate, channels }
  before: null,
  after: null,
  edited: false, // a control moved since the program was chosen
  audio: null, // { context, node, buffer }
  playing: null, // { source, startedAt }
  redraw: 0,
};

function status(text) {
  $('status').textContent = text;
}

// --- controls ---------------------------------------------------------------

function buildControls() {
  const scratch = new ZandrelEffect(page.effect.wasm, 1);
  const list = $('parameters');
  CONTROLS.forEach((control, i) => {
    const row = document.createElement('div');
    row.className = 'parameter';
    const label = document.createElement('label');
    label.id = `p${i}-name`;
    label.htmlFor = `p${i}`;
    let input;
    if (control.slider) {
      input = document.createElement('input');
      Object.assign(input, { type: 'range', min: 0, max: 1, step: control.slider });
      input.addEventListener('input', () => setControl(i, Number(input.value)));
    } else {
      input = document.createElement('select');
      for (const [n, value] of control.choices.entries()) {
        scratch.setParameter(i, value);
        input.add(new Option(scratch.parameterDisplay(i).trim(), String(n)));
      }
      input.addEventListener('change', () => setControl(i, control.choices[Number(input.value)]));
    }
    input.id = `p${i}`;
    input.setAttribute('aria-describedby', `p${i}-text`);
    const text = document.createElement('output');
    text.id = `p${i}-text`;
    text.htmlFor = input.id;
    row.append(label, input, text);
    list.append(row);
  });
  scratch.destroy();
  const programs = $('program');
  for (let p = 0; p < PROGRAMS; ++p) programs.add(new Option(`${p} ${page.effect.programName(p)}`, String(p)));
  programs.addEventListener('change', () => selectProgram(Number(programs.value)));
}

function setControl(index, value) {
  page.edited = true;
  page.ports[index] = value;
  page.effect.setControl(index, page.ports[index]);
  page.effect.process(0);
  changed();
}

function selectProgram(program) {
  page.edited = false;
  page.effect.setProgram(program);
  for (let i = 0; i < PARAMETERS; ++i) page.ports[i] = page.effect.getParameter(i);
  changed();
}

// Widgets show the ports; texts, names and the program come from the core.
function showState() {
  const e = page.effect;
  CONTROLS.forEach((control, i) => {
    const input = $(`p${i}`);
    const value = page.ports[i];
    if (control.slider) {
      input.value = String(value);
    } else {
      const nearest = control.choices.reduce((best, c, n) =>
        Math.abs(c - value) < Math.abs(control.choices[best] - value) ? n : best, 0);
      input.value = String(nearest);
    }
    $(`p${i}-name`).textContent = e.parameterName(i).trim();
    $(`p${i}-text`).textContent = `${e.parameterDisplay(i).trim()} ${e.parameterLabel(i).trim()}`.trimEnd();
  });
  // Once edited, no program shows as chosen, so choosing it again loads it again.
  $('program').value = page.edited ? '' : String(e.program());
  $('program-name').textContent = `${e.programName(e.program()).trim()}${page.edited ? ' (edited)' : ''}`;
}

function changed() {
  showState();
  page.audio?.node.port.postMessage({ state: page.effect.saveState() });
  page.after = null;
  scheduleRedraw();
}

// --- pictures ---------------------------------------------------------------

function drawTransferCurve() {
  const e = page.effect;
  const inputs = Float32Array.from({ length: CURVE_POINTS }, (_, i) => -1 + (2 * i) / (CURVE_POINTS - 1));
  e.inLeft.set(inputs);
  e.inRight.set(inputs);
  e.process(CURVE_POINTS);
  drawCurve($('curve'), inputs, e.outLeft.subarray(0, CURVE_POINTS));
}

function envelopes(process) {
  const { channels } = page.sound;
  const columns = $('waveform').width;
  const result = channels.map(() => new Envelope(columns, channels[0].length));
  const e = page.effect;
  for (let offset = 0; offset < channels[0].length; offset += CHUNK) {
    const frames = Math.min(CHUNK, channels[0].length - offset);
    const left = channels[0].subarray(offset, offset + frames);
    const right = channels[channels.length - 1].subarray(offset, offset + frames);
    if (!process) {
      channels.forEach((c, i) => result[i].add(c.subarray(offset, offset + frames), offset));
      continue;
    }
    e.inLeft.set(left);
    e.inRight.set(right);
    e.process(frames);
    result.forEach((envelope, i) => envelope.add((i === 0 ? e.outLeft : e.outRight).subarray(0, frames), offset));
  }
  return result;
}

function position() {
  const { playing, audio, sound } = page;
  if (!playing || !sound) return undefined;
  const duration = sound.channels[0].length / sound.sampleRate;
  const elapsed = audio.context.currentTime - playing.startedAt;
  return (playing.source.loop ? elapsed % duration : Math.min(elapsed, duration)) / duration;
}

function scheduleRedraw() {
  if (page.redraw) return;
  page.redraw = requestAnimationFrame(() => {
    page.redraw = 0;
    drawTransferCurve();
    if (page.sound) {
      page.before ??= envelopes(false);
      page.after ??= envelopes(true);
      const at = position();
      drawWaveforms($('waveform'), page.before, page.after, at);
      const seconds = (at ?? 0) * (page.sound.channels[0].length / page.sound.sampleRate);
      $('position').textContent = `${Math.floor(seconds / 60)}:${(seconds % 60).toFixed(1).padStart(4, '0')}`;
    }
    if (page.playing) scheduleRedraw();
  });
}

// --- sound and playback -----------------------------------------------------

async function audio() {
  if (!page.audio) {
    const context = new AudioContext();
    await context.audioWorklet.addModule(PROCESSOR_URL);
    const node = effectNode(context, page.wasm, page.effect.saveState(), $('bypass').checked);
    node.connect(context.destination);
    page.audio = { context, node, buffer: null };
  }
  await page.audio.context.resume();
  return page.audio;
}

function useSound(name, sampleRate, channels) {
  stop();
  // A mono file plays on both sides, as the plug-in's hosts feed it.
  page.sound = { name, sampleRate, channels: channels.length === 1 ? [channels[0], channels[0]] : channels.slice(0, 2) };
  page.before = page.after = null;
  if (page.audio) page.audio.buffer = null;
  const seconds = (channels[0].length / sampleRate).toFixed(1);
  status(`${name}: ${seconds} s at ${sampleRate} Hz, ${channels.length === 1 ? 'mono' : 'stereo'}`);
  for (const id of ['play', 'stop', 'download']) $(id).disabled = false;
  scheduleRedraw();
}

async function openFile(file) {
  if (!file) return;
  try {
    const { context } = await audio();
    const decoded = await context.decodeAudioData(await file.arrayBuffer());
    const channels = Array.from({ length: decoded.numberOfChannels }, (_, i) => decoded.getChannelData(i));
    useSound(file.name, decoded.sampleRate, channels);
  } catch (error) {
    status(`${file.name} could not be read as sound (${error.message})`);
  }
}

async function play() {
  if (!page.sound) return;
  const a = await audio();
  stop();
  a.buffer ??= toAudioBuffer(page.sound);
  const source = new AudioBufferSourceNode(a.context, { buffer: a.buffer, loop: $('loop').checked });
  source.connect(a.node);
  source.onended = () => {
    if (page.playing?.source === source) page.playing = null;
  };
  source.start();
  page.playing = { source, startedAt: a.context.currentTime };
  scheduleRedraw();
}

function stop() {
  page.playing?.source.stop();
  page.playing = null;
  scheduleRedraw();
}

// --- download ---------------------------------------------------------------

async function renderWav(bits) {
  const rendered = await renderOffline(page.sound, page.wasm, page.effect.saveState());
  return encodeWav(rendered, page.sound.sampleRate, bits);
}

async function download() {
  if (!page.sound) return;
  const bits = Number($('format').value);
  status(`Rendering ${page.sound.name}...`);
  const url = URL.createObjectURL(new Blob([await renderWav(bits)], { type: 'audio/wav' }));
  const link = Object.assign(document.createElement('a'), {
    href: url,
    download: `${page.sound.name.replace(/\.[^.]*$/, '')}-zandrel-${bits}bit.wav`,
  });
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
  status(`Rendered ${page.sound.name} as ${link.download}`);
}

// --- start ------------------------------------------------------------------

async function start() {
  page.wasm = await (await fetch(new URL('zandrel.wasm', import.meta.url))).arrayBuffer();
  page.effect = new ZandrelEffect(await instantiate(page.wasm), Math.max(CHUNK, CURVE_POINTS));
  buildControls();
  for (const [name, title] of Object.entries(TEST_SOUNDS)) {
    const button = Object.assign(document.createElement('button'), { type: 'button', id: `sound-${name}` });
    button.textContent = title;
    button.addEventListener('click', () => {
      const sound = makeTestSound(name);
      useSound(title, sound.sampleRate, sound.channels);
    });
    $('test-sounds').append(button);
  }
  $('file').addEventListener('change', (event) => openFile(event.target.files[0]));
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    openFile(event.dataTransfer.files[0]);
  });
  $('play').addEventListener('click', play);
  $('stop').addEventListener('click', stop);
  $('loop').addEventListener('change', () => {
    if (page.playing) page.playing.source.loop = $('loop').checked;
  });
  $('bypass').addEventListener('change', () => page.audio?.node.port.postMessage({ bypass: $('bypass').checked }));
  $('download').addEventListener('click', download);
  selectProgram(0);
  // For scripts and tests: the instance and the render behind the download.
  window.zandrelPage = { effect: page.effect, renderWav, sound: () => page.sound };
  document.body.dataset.ready = 'true';
}

start().catch((error) => {
  status(`The effect could not start: ${error.message}`);
  throw error;
});
