// The song box's hand-over in the page: a song of 20,000, 100,000 and
// 200,000 notes in the song box, the box left for another control (its
// focus lost: the unit reads its lines), timed in headless chromium:
//   - leaving: the focus moved on, to the end of the handler (the first
//     leave in a fresh page, then the median) and until the next frame is
//     drawn, the text already laid out in the box;
//   - laying out: the box's new text laid out by the browser (value set,
//     layout forced), which a paste or an opened file costs and which a
//     leave pays first when the text was put in within the same task.
// RUNS runs per size, in ms.
// Usage: node web/bench/songbox-bench.mjs [PAGE_DIR] [RUNS]
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { servePage } from './serve.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const site = resolve(process.argv[2] ?? join(root, 'build-web'));
const runs = Number(process.argv[3] ?? 5);
const sizes = [20000, 100000, 200000];

// A song as bench/GeneratedSong.cpp writes one: a wandering melody over
// about three octaves, a line break every eight notes, a few golden and
// tilde notes; its own reproducible random numbers.
function songText(notes) {
  let seed = 4711;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed >> 8;
  };
  const lines = ['#TITLE:Generated', '#BPM:300'];
  let pitch = 5;
  let beat = 0;
  for (let i = 0; i < notes; ++i) {
    pitch = Math.min(26, Math.max(-14, pitch + (random() % 9) - 4));
    const kind = random() % 10 === 0 ? '*' : ':';
    lines.push(`${kind} ${beat} 2 ${pitch} ${random() % 16 === 0 ? '~' : 'la'}`);
    beat += 3;
    if (i % 8 === 7) lines.push(`- ${beat++}`);
  }
  lines.push('E', '');
  return lines.join('\n');
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const served = await servePage(site);
const { launch, openPage } = await import('../tests/browser.mjs');
const browser = await launch();
try {
  console.log(`The song box's hand-over, ${runs} runs a size (ms; medians but the first leave)`);
  console.log('notes    bytes      leave: first  handler  until drawn   new text laid out');
  for (const notes of sizes) {
    const text = songText(notes);
    const { page, context } = await openPage(browser);
    const handler = [];
    const drawn = [];
    const layout = [];
    for (let i = 0; i < runs; ++i) {
      // Another title each run: the unit reads a changed song.
      const song = text.replace('#TITLE:Generated', `#TITLE:Generated ${i}`);
      const [laidOut, left, shown] = await page.evaluate(async (song) => {
        const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
        const memo = document.getElementById('Memo1');
        await frame();
        const start = performance.now();
        memo.value = song;
        void memo.offsetHeight;
        const laidOut = performance.now() - start;
        memo.focus();
        await frame();
        await frame();
        const leave = performance.now();
        document.getElementById('Edit1').focus();
        const handled = performance.now();
        await frame();
        await frame();
        return [laidOut, handled - leave, performance.now() - leave];
      }, song);
      layout.push(laidOut);
      handler.push(left);
      drawn.push(shown);
    }
    // The unit holds the song: "Optimieren" converts it.
    await page.locator('#Button4').click();
    const converted = await page.evaluate(() => document.getElementById('Memo2').value.length > 0);
    await context.close();
    if (!converted) throw new Error(`${notes} notes: nothing converted after the hand-over`);
    console.log(`${String(notes).padEnd(8)} ${String(Buffer.byteLength(text)).padEnd(10)} ` +
      `${handler[0].toFixed(1).padStart(12)} ${median(handler).toFixed(1).padStart(8)} ${median(drawn).toFixed(1).padStart(12)} ` +
      `${median(layout).toFixed(1).padStart(19)}`);
  }
} finally {
  await browser.close();
  served.stop();
}
