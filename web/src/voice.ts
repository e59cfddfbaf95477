// "Stimme" beside the other extras: the voices of the MIDI file whose song
// the song box holds, the one shown selected; choosing another reads the
// file again with it. Hidden for any other song. Which voices there are and
// when there is a choice is the unit's voice choice's to say.
import type { App } from './app';

/* eslint-disable @typescript-eslint/no-explicit-any */

interface VoiceEntry {
  number: number;
  text: string;
  current: boolean;
}

export function installVoiceChoice(app: App): void {
  const module = app.module as any;
  const voices = new module.Voices(app.form);
  const select = document.createElement('select');
  select.id = 'VoiceSelect';
  const label = document.createElement('label');
  label.id = 'VoiceChoice';
  label.append(`${module.Voices.menuText() as string}: `, select);
  app.extrasBar.append(label);

  // The file the voices are of, as the page was handed it.
  let source: File | null = null;
  let shown = '';
  const show = () => {
    const items = voices.items() as VoiceEntry[];
    const key = JSON.stringify(items);
    if (key === shown) return;
    shown = key;
    select.replaceChildren(...items.map((item) => new Option(item.text, String(item.number), item.current, item.current)));
    label.hidden = items.length === 0;
  };
  voices.onChanged(() => {
    const opening = app.openingFile();
    if (opening) source = opening;
    show();
  });
  // Edited, the song box holds a song of the user's: nothing to choose.
  app.element('Memo1').addEventListener('input', show);
  select.addEventListener('change', () => {
    const number = Number(select.value);
    const file = source;
    if (!file || voices.file() === '') {
      show();
      return;
    }
    // The choice stays as shown until the file is read again; a failure
    // shows the voice still in the song box.
    void app.withFileBytes(file, () => voices.choose(number)).finally(() => {
      shown = '';
      show();
    });
  });
  show();
}
