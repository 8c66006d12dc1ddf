// The transfer curve and the waveforms, drawn on canvases with the page's colours.

function colours(canvas) {
  const style = getComputedStyle(canvas);
  return {
    ink: style.getPropertyValue('--ink').trim() || '#222',
    grid: style.getPropertyValue('--grid').trim() || '#ccc',
    dry: style.getPropertyValue('--dry').trim() || '#888',
    wet: style.getPropertyValue('--wet').trim() || '#c33',
  };
}

// Output against input over -1..1 on both axes, the identity dashed.
export function drawCurve(canvas, inputs, outputs) {
  const g = canvas.getContext('2d');
  const { width: w, height: h } = canvas;
  const c = colours(canvas);
  const x = (v) => ((v + 1) / 2) * w;
  const y = (v) => h - ((Math.max(-1.2, Math.min(1.2, v)) + 1.2) / 2.4) * h;
  g.clearRect(0, 0, w, h);
  g.strokeStyle = c.grid;
  g.lineWidth = 1;
  g.beginPath();
  g.moveTo(0, y(0)); g.lineTo(w, y(0));
  g.moveTo(x(0), 0); g.lineTo(x(0), h);
  g.stroke();
  g.setLineDash([4, 4]);
  g.beginPath();
  g.moveTo(x(-1), y(-1)); g.lineTo(x(1), y(1));
  g.stroke();
  g.setLineDash([]);
  g.strokeStyle = c.wet;
  g.lineWidth = 1.5;
  g.beginPath();
  for (let i = 0; i < inputs.length; ++i) {
    const v = Number.isFinite(outputs[i]) ? outputs[i] : 0;
    if (i === 0) g.moveTo(x(inputs[i]), y(v)); else g.lineTo(x(inputs[i]), y(v));
  }
  g.stroke();
}

// The smallest and largest sample under each column of pixels.
export class Envelope {
  constructor(columns, frames) {
    this.min = new Float32Array(columns).fill(Infinity);
    this.max = new Float32Array(columns).fill(-Infinity);
    this.framesPerColumn = Math.max(1, frames / columns);
  }
  add(samples, offset) {
    for (let i = 0; i < samples.length; ++i) {
      const column = Math.min(this.min.length - 1, Math.floor((offset + i) / this.framesPerColumn));
      const v = Number.isFinite(samples[i]) ? samples[i] : 0;
      if (v < this.min[column]) this.min[column] = v;
      if (v > this.max[column]) this.max[column] = v;
    }
  }
}

// Before (grey) and after (colour), one lane per channel; `position` 0..1 marks the playhead.
export function drawWaveforms(canvas, before, after, position) {
  const g = canvas.getContext('2d');
  const { width: w, height: h } = canvas;
  const c = colours(canvas);
  g.clearRect(0, 0, w, h);
  const lanes = before.length;
  const laneHeight = h / lanes;
  for (let lane = 0; lane < lanes; ++lane) {
    const middle = laneHeight * (lane + 0.5);
    const scale = laneHeight / 2.2;
    // After first, before over it: a sound the effect makes louder still shows its source.
    for (const [envelope, colour, alpha] of [[after[lane], c.wet, 1], [before[lane], c.dry, 0.75]]) {
      if (!envelope) continue;
      g.fillStyle = colour;
      g.globalAlpha = alpha;
      for (let i = 0; i < envelope.min.length; ++i) {
        if (envelope.min[i] > envelope.max[i]) continue;
        const top = middle - Math.min(1.1, envelope.max[i]) * scale;
        const bottom = middle - Math.max(-1.1, envelope.min[i]) * scale;
        g.fillRect(i, top, 1, Math.max(1, bottom - top));
      }
    }
  }
  g.globalAlpha = 1;
  if (position !== undefined) {
    g.fillStyle = c.ink;
    g.fillRect(Math.round(position * w), 0, 1, h);
  }
}
