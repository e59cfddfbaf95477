// The window's controls as elements, made from the control table, and their
// events handed to the unit. Every rule (which handler runs, the spin box's
// typing, stepping, clamping and hold-to-repeat, change events only on real
// changes) runs in the WebAssembly module; this file only creates elements
// and reports what the user did.
import { Controls, type ControlEntry, type LiedtasterModule, type PageCallbacks, type WebForm } from './wasm';

export interface FormElements {
  root: HTMLElement;
  byId: Map<number, HTMLElement>;
  byName: Map<string, HTMLElement>;
  spin: HTMLInputElement;
  spinUp: HTMLButtonElement;
  spinDown: HTMLButtonElement;
  fileInput: HTMLInputElement;
}

// The decimal separator the spin box accepts: the user's locale's.
function DecimalSeparator(): string {
  const part = new Intl.NumberFormat(navigator.language).formatToParts(1.5).find((p) => p.type === 'decimal');
  return part?.value ?? '.';
}

// Places in the 904 x 528 window, as CSS variables the wide layout scales.
function Place(element: HTMLElement, entry: ControlEntry): void {
  element.style.setProperty('--l', String(entry.left));
  element.style.setProperty('--t', String(entry.top));
  if (entry.width > 0) element.style.setProperty('--w', String(entry.width));
  if (entry.height > 0) element.style.setProperty('--h', String(entry.height));
}

function KeyBoxLabel(group: ControlEntry | undefined, index: number): string {
  return `${group?.caption ?? ''}, Taste ${index}`;
}

export function CreateControls(module: LiedtasterModule, root: HTMLElement): FormElements {
  const byId = new Map<number, HTMLElement>();
  const byName = new Map<string, HTMLElement>();
  const entries = new Map<number, ControlEntry>();
  const keysInGroup = new Map<number, number>();
  let spin: HTMLInputElement | undefined;
  let spinUp: HTMLButtonElement | undefined;
  let spinDown: HTMLButtonElement | undefined;

  for (const entry of Controls(module)) {
    entries.set(entry.id, entry);
    const parent = entry.parent === 0 ? root : byId.get(entry.parent);
    if (!parent) throw new Error(`${entry.name}: parent ${entry.parent} missing`);
    let element: HTMLElement;
    let box: HTMLElement; // what is placed: the element or its wrapper
    switch (entry.kind) {
      case 'GroupBox': {
        const fieldset = document.createElement('fieldset');
        const legend = document.createElement('legend');
        legend.textContent = entry.caption;
        fieldset.append(legend);
        element = box = fieldset;
        break;
      }
      case 'Edit': {
        const input = document.createElement('input');
        input.type = 'text';
        input.value = entry.caption;
        input.autocomplete = 'off';
        input.spellcheck = false;
        const n = (keysInGroup.get(entry.parent) ?? 0) + 1;
        keysInGroup.set(entry.parent, n);
        input.setAttribute('aria-label', KeyBoxLabel(entries.get(entry.parent), n));
        element = box = input;
        break;
      }
      case 'ComboBox': {
        const select = document.createElement('select');
        for (const text of module.templateItems()) select.add(new Option(text));
        select.selectedIndex = 0;
        select.setAttribute('aria-label', entries.get(entry.parent)?.caption ?? '');
        element = box = select;
        break;
      }
      case 'Button': {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = entry.caption;
        element = box = button;
        break;
      }
      case 'CheckBox': {
        const label = document.createElement('label');
        const input = document.createElement('input');
        input.type = 'checkbox';
        input.checked = entry.checked;
        const caption = document.createElement('span');
        caption.textContent = entry.caption;
        label.append(input, caption);
        label.id = `${entry.name}Box`;
        label.dataset.ctlOf = String(entry.id);
        element = input;
        box = label;
        break;
      }
      case 'SpinEdit': {
        const wrapper = document.createElement('div');
        wrapper.id = `${entry.name}Box`;
        const input = document.createElement('input');
        input.type = 'text';
        input.value = entry.caption;
        input.autocomplete = 'off';
        input.spellcheck = false;
        const arrows = document.createElement('span');
        arrows.className = 'arrows';
        const up = document.createElement('button');
        const down = document.createElement('button');
        for (const [button, name, label] of [
          [up, 'Up', 'Einen Halbton höher'],
          [down, 'Down', 'Einen Halbton tiefer'],
        ] as const) {
          button.type = 'button';
          button.id = `${entry.name}${name}`;
          button.tabIndex = -1; // the arrows take no focus; a press moves it into the box
          button.setAttribute('aria-label', label);
          button.dataset.ctlOf = String(entry.id);
          arrows.append(button);
        }
        wrapper.append(input, arrows);
        wrapper.dataset.ctlOf = String(entry.id);
        spin = input;
        spinUp = up;
        spinDown = down;
        element = input;
        box = wrapper;
        break;
      }
      case 'Memo': {
        const textarea = document.createElement('textarea');
        textarea.wrap = 'off';
        textarea.spellcheck = false;
        textarea.value = entry.caption;
        textarea.setAttribute('aria-label', entries.get(entry.parent)?.caption ?? '');
        element = box = textarea;
        break;
      }
      case 'Label': {
        // The transposition's caption names the spin box for screen readers.
        const label = document.createElement(entry.name === 'Label1' ? 'label' : 'span');
        if (label instanceof HTMLLabelElement) label.htmlFor = 'SpinEdit1';
        label.textContent = entry.caption;
        element = box = label;
        break;
      }
    }
    element.id = entry.name;
    if (entry.kind !== 'GroupBox' && entry.kind !== 'Label') element.dataset.ctl = String(entry.id);
    box.classList.add('ctl', entry.kind);
    Place(box, entry);
    if (!entry.visible) box.hidden = true;
    if (!entry.enabled) {
      if (entry.kind === 'Label') box.classList.add('disabled');
      else (element as HTMLInputElement).disabled = true;
    }
    parent.append(box);
    byId.set(entry.id, element);
    byName.set(entry.name, element);
  }
  if (!spin || !spinUp || !spinDown) throw new Error('SpinEdit1 missing');

  // The open dialog: UltraStar and MIDI files first, as on the desktop.
  const fileInput = document.createElement('input');
  fileInput.type = 'file';
  fileInput.id = 'OpenDialog1';
  fileInput.hidden = true;
  fileInput.accept = module
    .songFileTypes()
    .flatMap((type) => type.patterns.split(' '))
    .filter((pattern) => pattern.startsWith('*.'))
    .map((pattern) => pattern.slice(1))
    .join(',');
  root.after(fileInput);

  return { root, byId, byName, spin, spinUp, spinDown, fileInput };
}

// The unit's view of the elements.
export function PageFor(elements: FormElements, showError: (text: string) => void, chooseFile: () => void): PageCallbacks {
  const { byId } = elements;
  return {
    text(id) {
      const element = byId.get(id);
      if (element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement) return element.value;
      return element?.textContent ?? '';
    },
    setText(id, text) {
      const element = byId.get(id);
      if (element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement) element.value = text;
      else if (element) element.textContent = text;
    },
    checked(id) {
      const element = byId.get(id);
      return element instanceof HTMLInputElement && element.checked;
    },
    itemIndex(id) {
      const element = byId.get(id);
      return element instanceof HTMLSelectElement ? element.selectedIndex : -1;
    },
    setVisible(id, visible) {
      const element = byId.get(id);
      if (element) element.hidden = !visible;
    },
    chooseSongFile() {
      chooseFile();
    },
    showError,
  };
}

// Reports the elements' events to the unit.
export function WireEvents(module: LiedtasterModule, form: WebForm, elements: FormElements): void {
  const events = module.events();
  const { root, byId, byName, spin, spinUp, spinDown } = elements;
  const idOf = (name: string) => Number(byName.get(name)?.dataset.ctl);
  const paste = idOf('Button5');
  let separator: string | undefined; // looked up on first use: the locale's data loads slowly

  const controlOf = (target: EventTarget | null): HTMLElement | null => {
    if (!(target instanceof Element)) return null;
    const hit = target.closest<HTMLElement>('[data-ctl],[data-ctl-of]');
    if (!hit || !root.contains(hit)) return null;
    if (hit.dataset.ctl) return hit;
    return byId.get(Number(hit.dataset.ctlOf)) ?? null;
  };
  // Another control of the window: leaving for it runs the leaving rules;
  // the error box, another program or the page's background do not.
  const isWindowControl = (element: EventTarget | null) =>
    element instanceof HTMLElement && root.contains(element) && element.matches('input, select, textarea, button');

  // The focus moves on the press, before the control's click, as in the
  // desktop window; a press on a label, a group box or the background moves
  // no focus (a browser would take it from the text box).
  root.addEventListener(
    'mousedown',
    (event) => {
      if (event.button !== 0) return;
      const control = controlOf(event.target);
      if (!control) {
        const focusable = event.target instanceof Element && event.target.closest('input, select, textarea, button, a, [tabindex]');
        if (!focusable) event.preventDefault();
        return;
      }
      if (control === spin && event.target !== spin) return; // the arrows handle their press
      if (document.activeElement !== control && !(control as HTMLInputElement).disabled) {
        control.focus({ preventScroll: true });
      }
    },
    { capture: true },
  );

  for (const [id, element] of byId) {
    if (element instanceof HTMLInputElement && element.type === 'text') {
      element.addEventListener('input', () => form.typed(id, element.value));
    } else if (element instanceof HTMLInputElement && element.type === 'checkbox') {
      element.addEventListener('click', () => form.raise(id, events.Clicked));
    } else if (element instanceof HTMLSelectElement) {
      element.addEventListener('change', () => form.raise(id, events.Picked));
    } else if (element instanceof HTMLButtonElement && id !== paste) {
      element.addEventListener('click', () => form.raise(id, events.Clicked));
    }
  }

  for (const id of [idOf('Memo1'), idOf('SpinEdit1')]) {
    const element = byId.get(id)!;
    element.addEventListener('focusout', (event) => {
      if (isWindowControl(event.relatedTarget) && event.relatedTarget !== element) form.raise(id, events.Exited);
    });
  }

  // "Einfügen": the clipboard where the browser lets the page read it.
  byId.get(paste)!.addEventListener('click', () => {
    if (!navigator.clipboard?.readText) {
      form.pasteRefused();
      return;
    }
    navigator.clipboard.readText().then(
      (text) => form.paste(text),
      () => form.pasteRefused(),
    );
  });

  // The spin box: the typing filter, the Up and Down keys, and entering by
  // the keyboard selects its text.
  spin.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      event.preventDefault();
      return;
    }
    if (event.inputType !== 'insertText' || event.data === null) return; // pasting puts any text in
    for (const character of event.data) {
      if (!form.spinAccepts(character, false, false, (separator ??= DecimalSeparator()))) {
        event.preventDefault();
        return;
      }
    }
  });
  spin.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      form.spinStep(event.key === 'ArrowUp' ? 1 : -1);
    } else if (event.key === 'Enter' && !form.spinAccepts('', true, false, (separator ??= DecimalSeparator()))) {
      event.preventDefault();
    }
  });
  let pressedIntoText = false;
  spin.addEventListener('mousedown', () => {
    pressedIntoText = true;
  });
  spin.addEventListener('focus', () => {
    if (!pressedIntoText) spin.select();
    pressedIntoText = false;
  });

  // The arrows: the press moves the focus into the box, the step comes on the
  // release over the arrow, holding repeats it on the shared state machine's
  // timing.
  let timer = 0;
  let held: HTMLButtonElement | null = null;
  let over = false;
  const tick = () => {
    const next = form.arrowTimer();
    timer = next > 0 ? window.setTimeout(tick, next) : 0;
  };
  const stop = () => {
    window.clearTimeout(timer);
    timer = 0;
    held = null;
  };
  for (const [button, direction] of [
    [spinUp, 1],
    [spinDown, -1],
  ] as const) {
    button.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      if (document.activeElement !== spin) spin.focus({ preventScroll: true });
      spin.select();
      button.setPointerCapture(event.pointerId);
      held = button;
      over = true;
      button.classList.add('down');
      window.clearTimeout(timer);
      timer = window.setTimeout(tick, form.arrowPressed(direction));
    });
    button.addEventListener('pointermove', (event) => {
      if (held !== button) return;
      const rect = button.getBoundingClientRect();
      const now =
        event.clientX >= rect.left && event.clientX < rect.right && event.clientY >= rect.top && event.clientY < rect.bottom;
      if (now === over) return;
      over = now;
      button.classList.toggle('down', over);
      form.arrowOver(over);
    });
    const release = (event: PointerEvent, cancelled: boolean) => {
      if (held !== button) return;
      const wasOver = over && !cancelled;
      stop();
      button.classList.remove('down');
      if (button.hasPointerCapture(event.pointerId)) button.releasePointerCapture(event.pointerId);
      form.arrowReleased(wasOver);
    };
    button.addEventListener('pointerup', (event) => release(event, false));
    button.addEventListener('pointercancel', (event) => release(event, true));
    // A click from the keyboard or an assistive tool: one step.
    button.addEventListener('click', (event) => {
      if (event.detail === 0) form.spinStep(direction);
    });
  }
}
