// The page's figures against the native program:
//   - "Optimieren" on a 200,000-note song in the page (the click's handler,
//     and until the output is drawn) against the command line's whole run
//     (liedtaster-cli --optimise, process start to exit);
//   - the page usable (the module loaded, the controls filled) after a
//     navigation, served from a local static server;
//   - the page's own files compressed (gzip -9), the SoundFont apart.
// Usage: node web/bench/page-bench.mjs [BUILD_DIR] [PAGE_DIR] [RUNS]
// Needs the bench target gen-song and liedtaster-cli in BUILD_DIR (default
// build) and the built page (default build-web).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync, constants } from 'node:zlib';
import { servePage } from './serve.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const build = resolve(process.argv[2] ?? join(root, 'build'));
const site = resolve(process.argv[3] ?? join(root, 'build-web'));
const runs = Number(process.argv[4] ?? 7);
const notes = 200000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// The song, as GenSong writes it.
const work = mkdtempSync(join(tmpdir(), 'liedtaster-bench-'));
const song = join(work, `song-${notes}.txt`);
const generated = spawnSync(join(build, 'bench/gen-song'), [String(notes)], { maxBuffer: 1 << 30 });
if (generated.status !== 0) throw new Error(`gen-song failed: build it with cmake --build ${build} --target gen-song`);
writeFileSync(song, generated.stdout);

// The command line's whole run.
const cli = join(build, 'app/liedtaster-cli');
const native = [];
for (let i = 0; i <= runs; ++i) {
  const start = performance.now();
  const run = spawnSync(cli, ['--optimise', song], { maxBuffer: 1 << 30 });
  const took = performance.now() - start;
  if (run.status !== 0) throw new Error(`liedtaster-cli failed: ${run.stderr}`);
  if (i > 0) native.push(took); // the first run warms the file cache
}
const cliSummary = spawnSync(cli, ['--optimise', song], { encoding: 'utf8', maxBuffer: 1 << 30 }).stderr;

const served = await servePage(site);
const { launch, openPage } = await import('../tests/browser.mjs');
const browser = await launch();
try {
  const usable = [];
  for (let i = 0; i < runs; ++i) {
    const { page, context } = await openPage(browser);
    usable.push(await page.evaluate(() => performance.getEntriesByName('liedtaster-ready')[0].startTime));
    await context.close();
  }

  const { page, context } = await openPage(browser);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#Button2').click()]);
  await chooser.setFiles(song);
  await page.waitForFunction(() => document.getElementById('Memo1').value.length > 0, null, { timeout: 60000 });
  const handler = [];
  const drawn = [];
  for (let i = 0; i <= runs; ++i) {
    const [inHandler, untilDrawn] = await page.evaluate(async () => {
      const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
      await frame();
      const start = performance.now();
      document.getElementById('Button4').click();
      const handled = performance.now();
      await frame();
      await frame();
      return [handled - start, performance.now() - start];
    });
    if (i > 0) {
      handler.push(inHandler);
      drawn.push(untilDrawn);
    }
  }
  const pageSummary = await page.evaluate(
    () => `Transponieren: ${document.getElementById('SpinEdit1').value} ${document.getElementById('Label7').textContent}\n` +
      `Unspielbare Noten: ${document.getElementById('Label4').textContent}\n` +
      `Oktavenwechsel: ${document.getElementById('Label6').textContent}\n`,
  );
  await context.close();

  // The page's own files, compressed as a static host would serve them.
  const files = [];
  const walk = (folder) => {
    for (const name of readdirSync(folder)) {
      const path = join(folder, name);
      if (statSync(path).isDirectory()) walk(path);
      else files.push(path);
    }
  };
  walk(site);
  let raw = 0;
  let compressed = 0;
  const rows = [];
  for (const file of files) {
    if (file.endsWith('.sf2')) continue;
    const bytes = readFileSync(file);
    const gz = gzipSync(bytes, { level: constants.Z_BEST_COMPRESSION }).length;
    raw += bytes.length;
    compressed += gz;
    rows.push(`    ${relative(site, file).padEnd(44)} ${String(bytes.length).padStart(9)} ${String(gz).padStart(9)}`);
  }

  const ratio = median(drawn) / median(native);
  console.log(`Song: ${notes} notes, ${statSync(song).size} bytes; ${runs} runs each, medians`);
  console.log(`"Optimieren" in the page: handler ${ms(median(handler))}, until drawn ${ms(median(drawn))}` +
    ` (min ${ms(Math.min(...drawn))}, max ${ms(Math.max(...drawn))})`);
  console.log(`liedtaster-cli --optimise, whole run: ${ms(median(native))} (min ${ms(Math.min(...native))}, max ${ms(Math.max(...native))})`);
  console.log(`Ratio page / command line: ${ratio.toFixed(2)}`);
  console.log(`Same summary as the command line: ${pageSummary === cliSummary ? 'yes' : `NO\n${pageSummary}\n${cliSummary}`}`);
  console.log(`Page usable after navigation: ${ms(median(usable))} (min ${ms(Math.min(...usable))}, max ${ms(Math.max(...usable))})`);
  console.log(`Page's own files without the SoundFont: ${files.length - files.filter((f) => f.endsWith('.sf2')).length} files, ` +
    `${(raw / 1024).toFixed(0)} KiB, gzip -9 ${(compressed / 1024).toFixed(0)} KiB`);
  console.log('    file                                             bytes      gzip');
  console.log(rows.join('\n'));
} finally {
  await browser.close();
  served.stop();
}
