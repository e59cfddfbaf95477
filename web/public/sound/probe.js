// Measuring only: passes the instrument's sound through and, once armed,
// reports the render quantum in which the next note starts: the first one
// clearly louder than what was sounding when it was armed (a note still
// fading out does not count).
class LiedtasterProbe extends AudioWorkletProcessor {
  constructor() {
    super();
    this.armed = [];
    this.previous = 0;
    this.port.onmessage = (event) => this.armed.push({ id: event.data.arm, level: this.previous });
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
    if (this.armed.length === 0) return true;
    const waiting = [];
    for (const armed of this.armed) {
      if (peak > Math.max(1e-3, 2 * armed.level)) this.port.postMessage({ id: armed.id, contextTime: currentTime });
      else waiting.push(armed);
    }
    this.armed = waiting;
    return true;
  }
}
registerProcessor('liedtaster-probe', LiedtasterProbe);
