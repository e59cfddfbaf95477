// Measuring only: passes the instrument's sound through and, once armed,
// reports the render quantum in which the next note starts: the first one
// clearly louder than what was sounding when it was armed (a note still
// fading out does not count). Asked, it also tells when it has taken the
// arms sent before, and the first quantum too quiet to hide a next note.
const heardLevel = 1e-3;

class LiedtasterProbe extends AudioWorkletProcessor {
  constructor() {
    super();
    this.armed = [];
    this.quiet = [];
    this.previous = 0;
    this.port.onmessage = ({ data }) => {
      if (data.arm !== undefined) this.armed.push({ id: data.arm, level: this.previous });
      if (data.quiet !== undefined) this.quiet.push(data.quiet);
      // Messages come in order: the arms sent before this are taken.
      if (data.sync !== undefined) this.port.postMessage({ id: data.sync, contextTime: currentTime });
    };
  }

  process(inputs, outputs) {
    const input = inputs[0];
    const output = outputs[0];
    let peak = 0;
    for (let c = 0; c < output.length; ++c) {
      const samples = input[c];
      if (!samples) continue;
      output[c].set(samples);
      for (let i = 0; i < samples.length; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    }
    this.previous = peak;
    if (this.quiet.length > 0 && peak < heardLevel) {
      for (const id of this.quiet) this.port.postMessage({ id, contextTime: currentTime });
      this.quiet = [];
    }
    if (this.armed.length === 0) return true;
    const waiting = [];
    for (const armed of this.armed) {
      if (peak > Math.max(heardLevel, 2 * armed.level)) this.port.postMessage({ id: armed.id, contextTime: currentTime });
      else waiting.push(armed);
    }
    this.armed = waiting;
    return true;
  }
}
registerProcessor('liedtaster-probe', LiedtasterProbe);
