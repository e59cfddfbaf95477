// The wasm core against the native one: the window's unit in the Node build
// of the module, driven as the page drives it (template pick, file opened,
// "Optimieren"), gives the same key text and summary as the command line,
// byte for byte, on the repository's songs and MIDI files.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';
import { before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const cli = process.env.LIEDTASTER_CLI ?? join(root, 'build/app/liedtaster-cli');
const wasmNode = process.env.LIEDTASTER_WASM_NODE ?? join(root, 'build-wasm/web/liedtaster-node.cjs');

const filesIn = (folder) =>
  readdirSync(join(root, folder))
    .filter((name) => !name.endsWith('.md'))
    .map((name) => join(root, folder, name));
const songs = [...filesIn('tests/data/songs'), ...filesIn('fuzz/corpus/song'), ...filesIn('fuzz/corpus/midi')];
// A 3 x 7, a 3 x 8 and a 2 x 8 template, and one without built-in values.
const templates = [0, 2, 4, 6];

let module;
let controls;
before(async () => {
  const create = createRequire(import.meta.url)(wasmNode);
  module = await create();
  module.FS.mkdir('/Lieder');
  controls = JSON.parse(module.controlsJson());
});

// The page's side of the unit, as plain values: what the unit sets is kept
// exactly as set.
function FakePage(module) {
  const texts = new Map();
  const picked = { item: 0 }; // the template list's selected item
  const checked = new Map();
  const errors = [];
  for (const c of controls) {
    texts.set(c.id, c.caption);
    if (c.kind === 'CheckBox') checked.set(c.id, c.checked);
  }
  const page = {
    text: (id) => texts.get(id) ?? '',
    setText: (id, text) => texts.set(id, text),
    checked: (id) => checked.get(id) ?? false,
    itemIndex: () => picked.item,
    setVisible: () => {},
    chooseSongFile: () => {},
    showError: (text) => errors.push(text),
  };
  return { page, texts, errors, picked };
}

const byName = (name) => controls.find((c) => c.name === name).id;

// The window after start, the template picked, the file opened and
// "Optimieren" clicked: the output box, and the summary as the command line
// writes it.
function RunPage(file, templateItem) {
  const { page, texts, errors, picked } = FakePage(module);
  const form = new module.WebForm(page);
  const events = module.events();
  try {
    form.formCreate();
    picked.item = templateItem;
    if (templateItem !== 0) form.raise(byName('ComboBox2'), events.Picked);
    const path = `/Lieder/${basename(file)}`;
    module.FS.writeFile(path, readFileSync(file));
    form.openChosenFile(path);
    module.FS.unlink(path);
    form.raise(byName('Button4'), events.Clicked);
    const label = texts.get(byName('Label7'));
    const summary =
      `Transponieren: ${texts.get(byName('SpinEdit1'))}${label ? ` ${label}` : ''}\n` +
      `Unspielbare Noten: ${texts.get(byName('Label4'))}\n` +
      `Oktavenwechsel: ${texts.get(byName('Label6'))}\n`;
    return { output: texts.get(byName('Memo2')), summary, errors };
  } finally {
    form.delete();
  }
}

function RunCli(file, templateItem) {
  const run = spawnSync(cli, ['--optimise', '--crlf', '--template', String(templateItem), file], {
    encoding: 'utf8',
    maxBuffer: 1 << 28,
  });
  return { output: run.stdout, summary: run.stderr, status: run.status };
}

describe('the wasm core gives the command line\'s bytes', () => {
  test('the command line is there', () => {
    execFileSync(cli, ['--version']);
  });
  for (const file of songs) {
    for (const templateItem of templates) {
      test(`${basename(file)}, template ${templateItem}`, () => {
        const native = RunCli(file, templateItem);
        const page = RunPage(file, templateItem);
        assert.equal(native.status, 0, native.summary);
        assert.deepEqual(page.errors, []);
        assert.equal(page.output, native.output);
        assert.equal(page.summary, native.summary);
      });
    }
  }
});

// The song box left: the unit reads its text (a long one over the browser's
// UTF-8 encoder, a short one over embind) into the same lines as the
// command line reads from the same text: CR LF, LF or a lone CR, a final
// line break or none, a line over 4096 characters cut, text beyond ASCII.
describe('the song box\'s text handed over', () => {
  const notes = (count, syllable) => Array.from({ length: count }, (_, i) => `: ${i * 2} 1 ${i % 12} ${syllable}${i}`);
  const song = (lines, lineBreak = '\n') => ['#TITLE:Übergabe', '#BPM:300', ...lines, 'E'].join(lineBreak);
  const cut = [...notes(10, 'la'), `: 30 1 5 ${'x'.repeat(5000)}y`, ...notes(10, 'le')];
  const cases = {
    'short, LF': song(notes(3, 'la')),
    'short, CR LF and a final break': song(notes(3, 'la'), '\r\n') + '\r\n',
    'long, LF': song(notes(200, 'la')),
    'long, CR LF and a final break': song(notes(200, 'la'), '\r\n') + '\r\n',
    'long, lone CRs and a final LF': song(notes(200, 'la'), '\r') + '\n',
    'long, umlauts and a character beyond the BMP': song(notes(200, 'lä😀')),
    'long, a line over 4096 characters': song(cut),
    'long, beyond ASCII and a line over 4096 characters': song(cut, '\r\n').replace('xy', 'xä'),
  };
  for (const [name, text] of Object.entries(cases)) {
    test(name, () => {
      const native = spawnSync(cli, ['--optimise', '--crlf', '-'], { input: text, encoding: 'utf8' });
      assert.equal(native.status, 0, native.stderr);
      const { page, texts, errors } = FakePage(module);
      const form = new module.WebForm(page);
      try {
        form.formCreate();
        texts.set(byName('Memo1'), text);
        form.raise(byName('Memo1'), module.events().Exited);
        form.raise(byName('Button4'), module.events().Clicked);
      } finally {
        form.delete();
      }
      assert.deepEqual(errors, []);
      assert.notEqual(native.stdout, '');
      assert.equal(texts.get(byName('Memo2')), native.stdout);
    });
  }
});

describe('errors say what the desktop says', () => {
  test('a file that is no MIDI file', () => {
    const { errors } = (() => {
      const { page, errors } = FakePage(module);
      const form = new module.WebForm(page);
      form.formCreate();
      module.FS.writeFile('/Lieder/kaputt.mid', new Uint8Array([0x4d, 0x54, 0x68, 0x64, 0, 0, 0]));
      form.openChosenFile('/Lieder/kaputt.mid');
      module.FS.unlink('/Lieder/kaputt.mid');
      form.delete();
      return { errors };
    })();
    assert.deepEqual(errors, ['Datei /Lieder/kaputt.mid ist keine gültige MIDI-Datei.']);
  });
  test('an empty spin box and "Optimieren"', () => {
    const { page, texts, errors } = FakePage(module);
    const form = new module.WebForm(page);
    form.formCreate();
    texts.set(byName('SpinEdit1'), '');
    form.typed(byName('SpinEdit1'), '');
    form.raise(byName('Button4'), module.events().Clicked);
    form.delete();
    assert.deepEqual(errors, ["'''' ist kein gültiger Integer-Wert."]);
  });
});
