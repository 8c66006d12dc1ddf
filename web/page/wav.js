// WAV files of the rendered sound: 32-bit float, or 16-bit PCM rounded to
// nearest (ties to even) and clipped, NaN as 0, as plughost writes them.

// y × 32768 is exact, so rounding it in double equals rounding it in float.
export function toPcm16(y) {
  const x = Number.isNaN(y) ? 0 : Math.min(Math.max(y * 32768, -32768), 32767);
  const r = Math.round(x);
  return r - x === 0.5 && r % 2 !== 0 ? r - 1 : r;
}

export function encodeWav(channels, sampleRate, bits) {
  const float = bits === 32;
  const count = channels.length;
  const frames = channels[0].length;
  const blockAlign = count * (bits / 8);
  const dataBytes = frames * blockAlign;
  // A float file also carries cbSize and a fact chunk, as non-PCM formats must.
  const formatBytes = float ? 18 : 16;
  const factBytes = float ? 12 : 0;
  const header = 12 + 8 + formatBytes + factBytes + 8;
  const view = new DataView(new ArrayBuffer(header + dataBytes));
  let at = 0;
  const tag = (text) => { for (const c of text) view.setUint8(at++, c.charCodeAt(0)); };
  const u32 = (v) => { view.setUint32(at, v, true); at += 4; };
  const u16 = (v) => { view.setUint16(at, v, true); at += 2; };
  tag('RIFF'); u32(header - 8 + dataBytes); tag('WAVE');
  tag('fmt '); u32(formatBytes); u16(float ? 3 : 1); u16(count); u32(sampleRate);
  u32(sampleRate * blockAlign); u16(blockAlign); u16(bits);
  if (float) { u16(0); tag('fact'); u32(4); u32(frames); }
  tag('data'); u32(dataBytes);
  for (let i = 0; i < frames; ++i) {
    for (const channel of channels) {
      if (float) { view.setFloat32(at, channel[i], true); at += 4; }
      else { view.setInt16(at, toPcm16(channel[i]), true); at += 2; }
    }
  }
  return view.buffer;
}
