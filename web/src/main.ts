import './style.css';
import { CreateApp } from './app';
import { LoadModule } from './wasm';

async function Start(): Promise<void> {
  const root = document.getElementById('Form1');
  const status = document.getElementById('Status');
  if (!root) return;
  try {
    const module = await LoadModule();
    performance.mark('liedtaster-module'); // compiled and instantiated
    const app = CreateApp(module, root);
    status?.remove();
    document.body.dataset.state = 'ready';
    performance.mark('liedtaster-ready'); // usable: the module loaded, the controls filled
    // As the desktop window opens: the focus in Edit1, its text selected.
    const edit1 = app.element('Edit1') as HTMLInputElement;
    edit1.focus({ preventScroll: true });
    edit1.select();
    try {
      // Loaded once the window is usable: the described window needs none of it.
      const { installExtras } = await import('./extras');
      installExtras(app);
    } catch (error) {
      // The described window works without the extras.
      console.error(error);
    }
  } catch (error) {
    document.body.dataset.state = 'failed';
    if (status) {
      status.textContent =
        'Liedtaster kann in diesem Browser nicht starten: WebAssembly wird nicht unterstützt oder die Seite wurde nicht vollständig geladen.';
    }
    console.error(error);
  }
}

void Start();
