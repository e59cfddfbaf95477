// The WebAssembly module as the page sees it: the control table and the
// browser front of the window's unit (web/bind/FormBindings.cpp).
import createModule from '@wasm/liedtaster.mjs';
import wasmUrl from '@wasm/liedtaster.wasm?url';

export type ControlKind = 'GroupBox' | 'Edit' | 'ComboBox' | 'Button' | 'CheckBox' | 'SpinEdit' | 'Memo' | 'Label';

export interface ControlEntry {
  id: number;
  kind: ControlKind;
  name: string;
  caption: string;
  parent: number;
  left: number;
  top: number;
  width: number;
  height: number;
  visible: boolean;
  enabled: boolean;
  checked: boolean;
}

export interface WindowEntry {
  caption: string;
  clientWidth: number;
  clientHeight: number;
  fontFamily: string;
  fontPixelHeight: number;
}

// What the unit asks of the page (WebForm's page object).
export interface PageCallbacks {
  text(id: number): string;
  setText(id: number, text: string): void;
  checked(id: number): boolean;
  itemIndex(id: number): number;
  setVisible(id: number, visible: boolean): void;
  chooseSongFile(previous: string): void;
  showError(text: string): void;
}

export interface WebForm {
  formCreate(): void;
  raise(id: number, event: number): void;
  typed(id: number, text: string): void;
  openChosenFile(path: string): void;
  paste(text: string): void;
  pasteRefused(): void;
  showError(message: string): void;
  spinAccepts(character: string, enter: boolean, control: boolean, decimalSeparator: string): boolean;
  spinStep(delta: number): void;
  arrowPressed(direction: number): number;
  arrowOver(over: boolean): void;
  arrowTimer(): number;
  arrowReleased(over: boolean): void;
  openedFile(): string;
  transposition(): number;
}

export interface EmscriptenFS {
  mkdir(path: string): void;
  writeFile(path: string, data: Uint8Array | string): void;
  readFile(path: string): Uint8Array;
  unlink(path: string): void;
  analyzePath(path: string): { exists: boolean };
}

export interface LiedtasterModule {
  controlsJson(): string; // the control table; Controls() reads it
  tabOrder(): number[];
  mainWindow(): WindowEntry;
  templateItems(): string[];
  songFileTypes(): { description: string; patterns: string }[];
  applicationTitle(): string;
  events(): { Changed: number; Clicked: number; Picked: number; Exited: number };
  maxSongFileSize: number;
  WebForm: new (page: PageCallbacks) => WebForm;
  FS: EmscriptenFS;
  // The practice and sound bindings (web/bind/PlayBindings.cpp) and others.
  [name: string]: unknown;
}

// Every control, parents before children and children in tab order.
export function Controls(module: LiedtasterModule): ControlEntry[] {
  return JSON.parse(module.controlsJson()) as ControlEntry[];
}

export async function LoadModule(): Promise<LiedtasterModule> {
  const module = await createModule({ locateFile: () => wasmUrl });
  return module as LiedtasterModule;
}
