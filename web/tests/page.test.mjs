// The page in a headless chromium: the window's start state, a template
// pick, a song typed in and optimised as the command line does it, the spin
// box's rules, the error box, files through the chooser, the phone layout;
// no request to another origin and no console error on any of them.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { assertClean, launch, openPage, takeErrorBox } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const cli = process.env.LIEDTASTER_CLI ?? join(root, 'build/app/liedtaster-cli');
const song = join(root, 'tests/data/songs/o-christmas-tree.txt');
const midi = join(root, 'fuzz/corpus/midi/kar-format1');

// The command line's key text as the output box shows it (a text area's
// lines end in LF) and its summary as the window's labels hold it.
function Cli(args, input) {
  const run = spawnSync(cli, ['--crlf', ...args], { encoding: 'utf8', input });
  assert.equal(run.status, 0, run.stderr);
  const [, spin, label] = /^Transponieren: (-?\d+)(?: (.*))?$/m.exec(run.stderr);
  return {
    output: run.stdout.replace(/\r\n/g, '\n'),
    spin,
    label: label ?? '',
    unplayable: /^Unspielbare Noten: (\d+)$/m.exec(run.stderr)[1],
    changes: /^Oktavenwechsel: (\d+)$/m.exec(run.stderr)[1],
  };
}

const value = (page, id) => page.locator(`#${id}`).inputValue();
const text = (page, id) => page.locator(`#${id}`).textContent();
async function Shown(page) {
  return page.evaluate(() => ({
    output: document.getElementById('Memo2').value,
    spin: document.getElementById('SpinEdit1').value,
    label: document.getElementById('Label7').textContent,
    unplayable: document.getElementById('Label4').textContent,
    changes: document.getElementById('Label6').textContent,
  }));
}

let browser;
const opened = [];
before(async () => {
  browser = await launch();
});
after(async () => {
  for (const session of opened) assertClean(session);
  await browser?.close();
});
async function Open(options) {
  const session = await openPage(browser, options);
  opened.push(session);
  return session;
}

describe('the window', () => {
  test('starts as described', async () => {
    const { page, context } = await Open();
    assert.equal(await page.getAttribute('html', 'lang'), 'de');
    assert.equal(await page.title(), 'Liedtaster v2.1');
    for (let n = 1; n <= 61; ++n) assert.equal(await page.locator(`input#Edit${n}`).count(), 1, `Edit${n}`);
    for (let n = 1; n <= 11; ++n) assert.equal(await page.locator(`#GroupBox${n}`).count(), 1, `GroupBox${n}`);
    for (let n = 1; n <= 7; ++n) assert.equal(await page.locator(`#Label${n}`).count(), 1, `Label${n}`);
    assert.equal(await text(page, 'Button2'), 'Öffnen...');
    assert.equal(await text(page, 'Button4'), 'Optimieren');
    assert.equal(await text(page, 'Button5'), 'Einfügen');
    assert.equal(await page.locator('#Button3').isVisible(), false);
    for (const [n, caption] of [[1, 'Oktavenwechsel'], [2, 'Text'], [3, 'Tilden']]) {
      assert.equal(await page.locator(`input[type=checkbox]#CheckBox${n}`).isChecked(), true);
      assert.equal(await page.getByLabel(caption, { exact: true }).getAttribute('id'), `CheckBox${n}`);
    }
    const items = await page.locator('select#ComboBox2 option').allTextContents();
    assert.equal(items.length, 9);
    assert.equal(items[0], '3×7 Dur (Pfeifenorgel)');
    assert.equal(items[6], '2×8 benutzerdefiniert (˂9|˃0)');
    assert.equal(await page.locator('#ComboBox2').evaluate((s) => s.selectedIndex), 0);
    assert.equal(await page.locator('textarea#Memo1').count(), 1);
    assert.equal(await value(page, 'Memo2'), '');
    assert.equal(await value(page, 'SpinEdit1'), '0');
    assert.equal(await text(page, 'Label7'), 'C-Dur');
    assert.equal(await text(page, 'Label4'), '0');
    assert.equal(await text(page, 'Label6'), '0');
    const major = [-12, -10, -8, -7, -5, -3, -1, 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23];
    for (let n = 1; n <= 21; ++n) assert.equal(await value(page, `Edit${n}`), String(major[n - 1]));
    for (let n = 22; n <= 61; ++n) assert.equal(await value(page, `Edit${n}`), '');
    for (const n of [1, 2, 3]) assert.equal(await page.locator(`#GroupBox${n}`).isVisible(), true);
    for (const n of [7, 8, 9, 10, 11]) assert.equal(await page.locator(`#GroupBox${n}`).isVisible(), false);
    // The focus in Edit1, its text selected.
    assert.deepEqual(
      await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionStart, document.activeElement.selectionEnd]),
      ['Edit1', 0, 3],
    );
    // Tab goes through the controls in the described order.
    const order = [];
    for (let i = 0; i < 27; ++i) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(order.slice(20), ['ComboBox2', 'Button2', 'Memo1', 'Button5', 'SpinEdit1', 'CheckBox1', 'Memo2']);
    await context.close();
  });

  test('a template pick shows its boxes and converts nothing', async () => {
    const { page, context } = await Open();
    await page.locator('#ComboBox2').selectOption({ index: 2 });
    for (const n of [1, 2, 3]) assert.equal(await page.locator(`#GroupBox${n}`).isVisible(), false);
    for (const n of [9, 10, 11]) assert.equal(await page.locator(`#GroupBox${n}`).isVisible(), true);
    const dorian = [-12, -10, -9, -7, -5, -3, -2, 0, 0, 2, 3, 5, 7, 9, 10, 12, 12, 14, 15, 17, 19, 21, 22, 24];
    for (let n = 38; n <= 61; ++n) assert.equal(await value(page, `Edit${n}`), String(dorian[n - 38]));
    assert.equal(await value(page, 'Memo2'), '');
    assert.equal(await text(page, 'Label7'), 'C-Dur');
    await context.close();
  });

  test('a song typed in, the focus moved on, "Optimieren" gives the command line\'s key text', async () => {
    const { page, context } = await Open();
    await page.locator('#Memo1').fill(readFileSync(song, 'utf8'));
    // Leaving the song box hands its lines over; nothing is converted yet.
    await page.locator('#Edit5').click();
    assert.equal(await value(page, 'Memo2'), '');
    await page.locator('#Button4').click();
    const native = Cli(['--optimise', song]);
    assert.deepEqual(await Shown(page), native);
    // A press on a label or a group box's caption moves no focus; the Tab
    // key leaves the box and hands the lines over.
    await page.locator('#Memo1').fill(': 0 1 4 la\n: 1 1 5 le\n');
    await page.locator('#Label3').click();
    await page.locator('#GroupBox6 > legend').click();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'Memo1');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'SpinEdit1');
    await page.keyboard.press('ArrowUp');
    assert.deepEqual(await Shown(page), Cli(['--transpose', '10', '-'], ': 0 1 4 la\n: 1 1 5 le\n'));
    // The same song edited and "Optimieren" pressed straight from the box:
    // the press hands the lines over before the click.
    await page.locator('#Memo1').fill('');
    await page.locator('#Button4').click();
    assert.deepEqual(await Shown(page), Cli(['--optimise', '-'], ''));
    await context.close();
  });

  test('the spin box: typing, stepping and the leaving rule', async () => {
    const { page, context } = await Open({ clock: true });
    await page.locator('#Memo1').fill(readFileSync(song, 'utf8'));
    const spin = page.locator('#SpinEdit1');
    await spin.click();
    await spin.selectText();
    await page.keyboard.type('2a0x0');  // letters are refused
    assert.equal(await spin.inputValue(), '200');
    // Leaving for a check box: 127 first (converted), then the click.
    await page.locator('#CheckBox2').click();
    assert.equal(await spin.inputValue(), '127');
    assert.equal(await page.locator('#CheckBox2').isChecked(), false);
    assert.deepEqual(await Shown(page), Cli(['--transpose', '127', '--no-lyrics', song]));
    // Up at 127 changes nothing; Down steps.
    await spin.focus();
    await page.keyboard.press('ArrowUp');
    assert.equal(await spin.inputValue(), '127');
    await page.keyboard.press('ArrowDown');
    assert.equal(await spin.inputValue(), '126');
    // The arrow steps on release; a readable number in range stays as typed.
    await spin.fill('+5');
    await page.locator('#Edit1').click();
    assert.equal(await spin.inputValue(), '+5');
    await page.locator('#SpinEdit1Up').click();
    assert.equal(await spin.inputValue(), '6');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'SpinEdit1');
    // Held down, the arrow repeats after a pause (the page's timers on the
    // test's clock, stopped meanwhile); the release over it adds one more step.
    const box = await page.locator('#SpinEdit1Down').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await page.mouse.down();
    await page.clock.runFor(399);
    assert.equal(await spin.inputValue(), '6', 'the pause before the repeat');
    await page.clock.runFor(1);
    assert.equal(await spin.inputValue(), '5');
    await page.clock.runFor(200);
    assert.equal(await spin.inputValue(), '3');
    await page.mouse.up();
    assert.equal(await spin.inputValue(), '2');
    await page.clock.runFor(1000);
    assert.equal(await spin.inputValue(), '2', 'no repeat after the release');
    await context.close();
  });

  test('errors appear in the error box', async () => {
    const { page, context } = await Open();
    await page.locator('#SpinEdit1').fill('');
    await page.locator('#Button4').click();
    const box = page.locator('dialog#ErrorBox');
    assert.equal(await box.getAttribute('role'), 'alertdialog');
    assert.deepEqual(await takeErrorBox(page), { title: 'Liedtaster', text: "'''' ist kein gültiger Integer-Wert." });
    // "Einfügen" without the permission to read the clipboard.
    await page.locator('#Button5').click();
    assert.deepEqual(await takeErrorBox(page), {
      title: 'Liedtaster',
      text: 'Die Zwischenablage kann hier nicht gelesen werden. Bitte den Songtext mit Strg+V (auf dem Mac: Befehl+V) in das Feld einfügen.',
    });
    await context.close();
  });

  test('"Einfügen" takes the clipboard\'s text where the browser allows it', async () => {
    const { page, context } = await Open({ permissions: ['clipboard-read', 'clipboard-write'] });
    await page.evaluate(() => navigator.clipboard.writeText(': 0 1 4 la\n: 1 1 5 le\n'));
    await page.locator('#Button5').click();
    await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
    assert.equal(await value(page, 'Memo1'), ': 0 1 4 la\n: 1 1 5 le\n');
    await page.locator('#CheckBox1').click();
    // Converted at 0 without a transposition change: the key label stays "C-Dur".
    const { output, unplayable, changes } = Cli(['--no-octave-switch', '-'], ': 0 1 4 la\n: 1 1 5 le\n');
    assert.deepEqual(await Shown(page), { output, spin: '0', label: 'C-Dur', unplayable, changes });
    await context.close();
  });

  test('a song file and a MIDI file through the file chooser', async () => {
    const { page, context } = await Open();
    for (const file of [song, midi]) {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#Button2').click()]);
      assert.match(await page.locator('#OpenDialog1').getAttribute('accept'), /^\.txt,\.mid,\.midi,\.kar,\.rmi$/);
      await chooser.setFiles(file);
      await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
      await page.locator('#Button4').click();
      assert.deepEqual(await Shown(page), Cli(['--optimise', file]), file);
      await page.locator('#Memo1').fill('');
      await page.locator('#Edit1').click();
    }
    // A file dropped on the page opens as a chosen one.
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.items.add(new File([text], 'gezogen.txt', { type: 'text/plain' }));
      const target = document.getElementById('Memo2');
      target.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
      target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, ': 0 1 4 la\n');
    await page.waitForFunction(() => document.getElementById('Memo1').value === ': 0 1 4 la\r\n' || document.getElementById('Memo1').value === ': 0 1 4 la\n');
    // A file that is no MIDI file gives the desktop's message.
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#Button2').click()]);
    await chooser.setFiles({ name: 'kaputt.mid', mimeType: 'audio/midi', buffer: Buffer.from('MThd') });
    assert.deepEqual(await takeErrorBox(page), {
      title: 'Liedtaster',
      text: 'Datei /Lieder/kaputt.mid ist keine gültige MIDI-Datei.',
    });
    await context.close();
  });

  test('on a phone: one column, nothing cut off, large buttons', async () => {
    const { page, context } = await Open({ width: 360, height: 740 });
    const layout = await page.evaluate(() => {
      const visible = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
      const controls = [...document.querySelectorAll('#Form1 input, #Form1 select, #Form1 textarea, #Form1 button, #Form1 .Label, #Form1 legend')].filter(visible);
      return {
        scrollWidth: document.documentElement.scrollWidth,
        width: innerWidth,
        outside: controls.filter((e) => { const r = e.getBoundingClientRect(); return r.left < 0 || r.right > innerWidth + 0.5; }).map((e) => e.id || e.textContent),
        lowButtons: [...document.querySelectorAll('#Form1 button')].filter(visible).filter((b) => b.getBoundingClientRect().height < 40).map((b) => b.id),
        output: document.getElementById('Memo2').getBoundingClientRect().width,
        group: document.getElementById('GroupBox6').getBoundingClientRect().width,
      };
    });
    assert.equal(layout.scrollWidth, layout.width);
    assert.deepEqual(layout.outside, []);
    assert.deepEqual(layout.lowButtons, []);
    assert.ok(layout.output >= layout.group - 24, `output ${layout.output} of ${layout.group}`);
    // The window works as on a wide screen.
    await page.locator('#Memo1').fill(readFileSync(song, 'utf8'));
    await page.locator('#Button4').click();
    assert.deepEqual(await Shown(page), Cli(['--optimise', song]));
    await context.close();
  });
});
