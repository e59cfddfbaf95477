// The page: the wasm module, the window's elements and their unit, the error
// box, the song files the user opens or drops, and what the extras use.
import { CreateErrorBox, type ErrorBox } from './dialogs';
import { CreateControls, PageFor, WireEvents, type FormElements } from './form';
import type { LiedtasterModule, WebForm } from './wasm';

// Chosen files are written here in the module's file system and read by the
// unit as the desktop reads a file by its path.
const SongFolder = '/Lieder';

export interface App {
  module: LiedtasterModule;
  form: WebForm;
  // An element of the window by its control name ("Memo1", "SpinEdit1", ...).
  element(name: string): HTMLElement;
  // The error box, with a message as raised (the box adds the full stop).
  showError(message: string): void;
  // Beside the output box: the extras' buttons go here.
  extrasBar: HTMLElement;
  // Setting controls as a user would, so the unit runs the same handlers.
  setSong(text: string): void; // typed into the song box, then the box left
  pickTemplate(index: number): void;
  setKeyText(box: number, text: string): void; // Edit1 to Edit61
  setSpinText(text: string): void;
  setChecked(checkBox: number, checked: boolean): void; // clicks when it differs
  openFile(file: File): Promise<void>;
  // A file's bytes written into the module's file system for use (given the
  // path, as the unit reads it), removed after; the file handed over meanwhile.
  withFileBytes(file: File, use: (path: string) => void): Promise<void>;
  openingFile(): File | null;
}

let opening: File | null = null;

async function WithFileBytes(module: LiedtasterModule, file: File, use: (path: string) => void): Promise<void> {
  const path = `${SongFolder}/${file.name.replace(/\//g, '_')}`;
  try {
    // Beyond the unit's limit only one byte more is needed for its message.
    const bytes = new Uint8Array(await file.slice(0, module.maxSongFileSize + 1).arrayBuffer());
    module.FS.writeFile(path, bytes);
  } catch {
    // Unreadable (removed meanwhile, no access): the unit finds no file and
    // says so as for a missing one.
  }
  opening = file;
  try {
    use(path);
  } finally {
    opening = null;
    if (module.FS.analyzePath(path).exists) module.FS.unlink(path);
  }
}

function OpenFile(module: LiedtasterModule, form: WebForm, file: File): Promise<void> {
  return WithFileBytes(module, file, (path) => form.openChosenFile(path));
}

export function CreateApp(module: LiedtasterModule, root: HTMLElement): App {
  const events = module.events();
  // The window's caption from its description.
  const caption = module.mainWindow().caption;
  document.title = caption;
  const heading = document.getElementById('Caption');
  if (heading) heading.textContent = caption;
  module.FS.mkdir(SongFolder);
  const errorBox: ErrorBox = CreateErrorBox(module.applicationTitle());
  const elements: FormElements = CreateControls(module, root);
  const page = PageFor(elements, (text) => errorBox.show(text), () => elements.fileInput.click());
  const form = new module.WebForm(page);
  WireEvents(module, form, elements);

  const extrasBar = document.createElement('div');
  extrasBar.id = 'ExtrasBar';
  root.append(extrasBar);

  elements.fileInput.addEventListener('change', () => {
    const file = elements.fileInput.files?.[0];
    elements.fileInput.value = ''; // the same file chosen again is a new choice
    if (file) void OpenFile(module, form, file);
  });
  // A file dropped anywhere on the page opens as a chosen one.
  const carriesFiles = (event: DragEvent) => event.dataTransfer?.types.includes('Files') ?? false;
  document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    const file = event.dataTransfer?.files[0];
    if (file) void OpenFile(module, form, file);
  });

  const byName = (name: string) => {
    const element = elements.byName.get(name);
    if (!element) throw new Error(`no control ${name}`);
    return element;
  };
  const idOf = (name: string) => Number(byName(name).dataset.ctl);

  form.formCreate();

  return {
    module,
    form,
    element: byName,
    showError: (message) => form.showError(message),
    extrasBar,
    setSong(text) {
      (byName('Memo1') as HTMLTextAreaElement).value = text;
      form.raise(idOf('Memo1'), events.Exited);
    },
    pickTemplate(index) {
      const select = byName('ComboBox2') as HTMLSelectElement;
      select.selectedIndex = index;
      form.raise(idOf('ComboBox2'), events.Picked);
    },
    setKeyText(box, text) {
      const input = byName(`Edit${box}`) as HTMLInputElement;
      input.value = text;
      form.typed(idOf(`Edit${box}`), text);
    },
    setSpinText(text) {
      elements.spin.value = text;
      form.typed(idOf('SpinEdit1'), text);
    },
    setChecked(checkBox, checked) {
      const input = byName(`CheckBox${checkBox}`) as HTMLInputElement;
      if (input.checked !== checked) input.click();
    },
    openFile: (file) => OpenFile(module, form, file),
    withFileBytes: (file, use) => WithFileBytes(module, file, use),
    openingFile: () => opening,
  };
}
