// Measuring only: passes the instrument's sound through and, once armed,
// reports the render quantum in which the next sound starts.
class LiedtasterProbe extends AudioWorkletProcessor {
  constructor() {
    super();
    this.armed = [];
    this.previous = 0;
    this.port.onmessage = (event) => this.armed.push(event.data.arm);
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
    // A new note: clearly louder than what was still sounding before it.
    const onset = peak > 1e-3 && peak > 4 * this.previous;
    this.previous = peak;
    if (onset && this.armed.length) {
      for (const id of this.armed) this.port.postMessage({ id, contextTime: currentTime });
      this.armed = [];
    }
    return true;
  }
}
registerProcessor('liedtaster-probe', LiedtasterProbe);
