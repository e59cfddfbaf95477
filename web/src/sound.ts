// The instrument: FluidSynth (js-synthesizer's wasm build) in an audio
// worklet with the desktop's SoundFont and settings. Three channels: the
// player's presses, the practice melody (quieter) and the preview. The
// worklet, its scripts and the SoundFont come from this page's origin and
// are loaded on first use; the service worker keeps the SoundFont.
import { AudioWorkletNodeSynthesizer, type ISequencer, type SequencerEvent } from 'js-synthesizer';

export const PlayerChannel = 0;
export const MelodyChannel = 1;
export const PreviewChannel = 2;
const VolumeController = 7;
const LinearInterpolation = 1;

function pageUrl(path: string): string {
  return new URL(path, document.baseURI).href;
}

// Where a key's sound is first heard by the probe (measuring only).
export interface ProbeReport {
  id: number;
  contextTime: number;  // of the render quantum holding the first sound
  receivedAt: number;   // performance.now() when the page heard of it
}

export class Sound {
  private context: AudioContext | null = null;
  private synth: AudioWorkletNodeSynthesizer | null = null;
  private starting: Promise<void> | null = null;
  private sequencer: ISequencer | null = null;
  private sequencerClient = -1;
  private previewTimer = 0;
  private programs = [-1, -1, -1];
  private probe: AudioWorkletNode | null = null;
  private probeWaiters = new Map<number, (report: ProbeReport) => void>();
  private nextProbe = 1;
  private withProbe = false;
  onPreviewEnded: (() => void) | null = null;

  // Measuring: a pass-through node after the synthesiser that reports the
  // first sound after it is armed. Set before the first start.
  useProbe(): void {
    this.withProbe = true;
  }

  get audioContext(): AudioContext | null {
    return this.context;
  }
  get ready(): boolean {
    return this.synth !== null && this.starting === null;
  }

  // The context must be made inside the user's gesture (the browser's
  // autoplay rule): call this from the click or key handler itself.
  start(): Promise<void> {
    if (!this.context) {
      // The smallest buffer the browser offers: a key's sound as early as it can be.
      this.context = new AudioContext({ latencyHint: 'interactive' });
    }
    if (this.context.state === 'suspended') void this.context.resume();
    if (this.synth) return Promise.resolve();
    if (!this.starting) this.starting = this.load().finally(() => { this.starting = null; });
    return this.starting;
  }

  private async load(): Promise<void> {
    const context = this.context!;
    const soundFont = fetch(pageUrl('sound/TimGM6mb.sf2')).then((response) => {
      if (!response.ok) throw new Error(`SoundFont: ${response.status}`);
      return response.arrayBuffer();
    });
    await context.audioWorklet.addModule(pageUrl('sound/libfluidsynth.js'));
    await context.audioWorklet.addModule(pageUrl('sound/js-synthesizer.worklet.js'));
    if (this.withProbe) await context.audioWorklet.addModule(pageUrl('sound/probe.js'));
    const synth = new AudioWorkletNodeSynthesizer();
    synth.init(context.sampleRate);
    // As the desktop's synthesiser: no effects, its gain, linear interpolation.
    const node = synth.createAudioNode(context, {
      reverbActive: false,
      chorusActive: false,
      polyphony: 64,
      initialGain: 1.5,
    });
    if (this.withProbe) {
      const probe = new AudioWorkletNode(context, 'liedtaster-probe', { outputChannelCount: [2] });
      probe.port.onmessage = (event: MessageEvent) => {
        const { id, contextTime } = event.data as { id: number; contextTime: number };
        const waiter = this.probeWaiters.get(id);
        this.probeWaiters.delete(id);
        waiter?.({ id, contextTime, receivedAt: performance.now() });
      };
      node.connect(probe).connect(context.destination);
      this.probe = probe;
    } else {
      node.connect(context.destination);
    }
    await synth.loadSFont(await soundFont);
    synth.setInterpolation(LinearInterpolation);
    this.synth = synth;
    this.programs = [-1, -1, -1];
  }

  // The template item's instrument on every channel (same program as the
  // desktop's); the melody at its share of the player's loudness.
  setProgram(program: number, melodyController: number): void {
    if (!this.synth) return;
    for (const channel of [PlayerChannel, MelodyChannel, PreviewChannel]) {
      if (this.programs[channel] === program) continue;
      this.synth.midiProgramChange(channel, program);
      this.programs[channel] = program;
    }
    this.synth.midiControl(MelodyChannel, VolumeController, melodyController);
  }

  noteOn(channel: number, key: number, velocity: number): void {
    this.synth?.midiNoteOn(channel, key, velocity);
  }
  noteOff(channel: number, key: number): void {
    this.synth?.midiNoteOff(channel, key);
  }
  allNotesOff(channel: number): void {
    this.synth?.midiAllNotesOff(channel);
  }

  // The preview: note changes on the desktop's frame grid (frame, 1 on / 0
  // off, key), handed to FluidSynth's sequencer so they sound on time to
  // the sample whatever the page is doing.
  async playPreview(events: Float64Array, rate: number, frames: number, velocity: number): Promise<void> {
    this.stopPreview();
    if (!this.synth) return;
    if (!this.sequencer) {
      this.sequencer = await this.synth.createSequencer();
      this.sequencerClient = await this.sequencer.registerSynthesizer(this.synth);
    }
    const sequencer = this.sequencer;
    sequencer.setTimeScale(rate);
    // A little ahead, so the first notes are not already late.
    const lead = Math.round(rate * 0.05);
    const now = await sequencer.getTick();
    for (let i = 0; i + 2 < events.length; i += 3) {
      const tick = now + lead + events[i];
      const key = events[i + 2];
      const event: SequencerEvent = events[i + 1]
        ? { type: 'noteon', channel: PreviewChannel, key, vel: velocity }
        : { type: 'noteoff', channel: PreviewChannel, key };
      sequencer.sendEventToClientAt(this.sequencerClient, event, tick, true);
    }
    const seconds = (lead + frames) / rate;
    this.previewTimer = window.setTimeout(() => {
      this.previewTimer = 0;
      this.onPreviewEnded?.();
    }, seconds * 1000);
  }

  get previewPlaying(): boolean {
    return this.previewTimer !== 0;
  }

  stopPreview(): void {
    if (this.previewTimer) {
      window.clearTimeout(this.previewTimer);
      this.previewTimer = 0;
    }
    this.sequencer?.removeAllEvents();
    this.allNotesOff(PreviewChannel);
  }

  // Measuring: resolves when the probe hears the next sound.
  armProbe(): Promise<ProbeReport> | null {
    return this.askProbe('arm');
  }
  // Measuring: resolves once the probe has taken the arms sent before, so
  // that a sound started afterwards is the one it hears.
  probeArmed(): Promise<ProbeReport> | null {
    return this.askProbe('sync');
  }
  // Measuring: resolves at the first render quantum too quiet to hide the
  // start of a next sound (what sounded has faded).
  probeQuiet(): Promise<ProbeReport> | null {
    return this.askProbe('quiet');
  }

  private askProbe(question: 'arm' | 'sync' | 'quiet'): Promise<ProbeReport> | null {
    if (!this.probe) return null;
    const id = this.nextProbe++;
    const answered = new Promise<ProbeReport>((resolve) => this.probeWaiters.set(id, resolve));
    this.probe.port.postMessage({ [question]: id });
    return answered;
  }
}
