// The effect over a whole sound in an OfflineAudioContext, through the same
// audio worklet the page plays with: what the download holds.

export function toAudioBuffer(sound) {
  const buffer = new AudioBuffer({
    numberOfChannels: sound.channels.length, length: sound.channels[0].length, sampleRate: sound.sampleRate,
  });
  sound.channels.forEach((samples, i) => buffer.copyToChannel(samples, i));
  return buffer;
}

// The worklet node of a context: two outputs; a mono input is heard on both.
export function effectNode(context, wasm, state, bypass = false) {
  return new AudioWorkletNode(context, 'zandrel', {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    channelCount: 2,
    channelCountMode: 'explicit',
    channelInterpretation: 'speakers',
    processorOptions: { wasm, state, bypass },
  });
}

export const PROCESSOR_URL = new URL('processor.js', import.meta.url);

// The sound processed from its first sample to its last, at its own rate.
export async function renderOffline(sound, wasm, state) {
  const frames = sound.channels[0].length;
  const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: sound.sampleRate });
  await context.audioWorklet.addModule(PROCESSOR_URL);
  const source = new AudioBufferSourceNode(context, { buffer: toAudioBuffer(sound) });
  source.connect(effectNode(context, wasm, state)).connect(context.destination);
  source.start(0);
  const rendered = await context.startRendering();
  return [rendered.getChannelData(0), rendered.getChannelData(1)];
}
