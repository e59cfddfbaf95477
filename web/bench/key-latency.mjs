// Key press to note start in the page: digit key events posted to the
// practice view at random moments; for each, the time from the key event's
// timestamp to the moment the page hears from a probe after the instrument
// (a pass-through audio worklet) that the render quantum holding the note's
// first sound has been computed. Then the audio context's own figures, which
// come on top: baseLatency (the graph's buffering) and outputLatency (the
// output device's). Chromium runs muted here: nothing is played aloud.
//   node web/bench/key-latency.mjs [PAGE_DIR] [PRESSES]
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = fileURLToPath(new URL('.', import.meta.url));
const site = process.argv[2] ?? `${here}/../../build-web`;
const presses = Number(process.argv[3] ?? 100);

const port = await new Promise((resolve) => {
  const probe = createServer().listen(0, '127.0.0.1', () => {
    const { port: free } = probe.address();
    probe.close(() => resolve(free));
  });
});
const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', site, String(port)], { stdio: 'ignore' });
const browser = await chromium.launch({
  executablePath: process.env.LIEDTASTER_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--mute-audio', '--autoplay-policy=no-user-gesture-required'],
});
try {
  const page = await browser.newPage();
  for (let i = 0; i < 50; ++i) {
    try {
      await page.goto(`http://127.0.0.1:${port}/`);
      break;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  await page.waitForSelector('body[data-state="ready"]');
  // Flute (item 1): a short release, so each press starts from silence.
  await page.selectOption('#ComboBox2', { index: 1 });
  await page.evaluate(() => window.liedtasterExtras.sound.useProbe());
  await page.click('#PractiseButton');
  await page.waitForFunction(() => window.liedtasterExtras.sound.ready, null, { timeout: 20000 });
  const digit = await page.$eval('#PracticeView .practice-keys button:not(.switch)', (key) => key.dataset.digit);
  await page.evaluate(() => {
    window.latencies = [];
    window.toSpeaker = [];
    // Before the view's own handler: arm the probe, keep the event's time.
    window.addEventListener('keydown', (event) => {
      if (event.repeat || !/^Digit/.test(event.code)) return;
      const heard = window.liedtasterExtras.sound.armProbe();
      const pressed = event.timeStamp;
      heard.then((report) => {
        window.latencies.push(report.receivedAt - pressed);
        // When the quantum's first sample leaves for the speaker, by the
        // context's own mapping of its time to the page's clock.
        const stamp = window.liedtasterExtras.sound.audioContext.getOutputTimestamp();
        window.toSpeaker.push(stamp.performanceTime + (report.contextTime - stamp.contextTime) * 1000 - pressed);
      });
    }, true);
  });
  await page.waitForTimeout(500);
  for (let i = 0; i < presses; ++i) {
    await page.waitForTimeout(250 + Math.random() * 250);
    await page.keyboard.down(digit);
    await page.waitForTimeout(120);
    await page.keyboard.up(digit);
  }
  await page.waitForTimeout(1000);
  const result = await page.evaluate(() => {
    const context = window.liedtasterExtras.sound.audioContext;
    return {
      latencies: window.latencies,
      toSpeaker: window.toSpeaker,
      sampleRate: context.sampleRate,
      baseLatency: context.baseLatency,
      outputLatency: context.outputLatency,
    };
  });
  if (process.env.VERBOSE) console.log(result.latencies.map((v) => v.toFixed(1)).join(" "));
  const ms = (v) => `${v.toFixed(1)} ms`;
  const figures = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return `median ${ms(at(0.5))}, 90 % ${ms(at(0.9))}, max ${ms(sorted.at(-1))}`;
  };
  const sorted = result.latencies;
  console.log(`presses: ${presses}, heard: ${sorted.length}`);
  console.log(`key event -> note rendered (the page hears of it): ${figures(result.latencies)}`);
  console.log(`key event -> note at the output, by the context's timestamps: ${figures(result.toSpeaker)}`);
  console.log(`render quantum: ${ms((128 / result.sampleRate) * 1000)} at ${result.sampleRate} Hz`);
  console.log(`AudioContext baseLatency ${ms(result.baseLatency * 1000)}, outputLatency ${ms(result.outputLatency * 1000)}`);
  if (sorted.length !== presses) process.exitCode = 1;
} finally {
  await browser.close();
  server.kill();
}
