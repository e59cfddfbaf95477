// The error box: a modal dialog titled as the desktop program's, with the
// message and one "OK" button. Messages that come while one is shown wait
// their turn, as a desktop program's boxes would each wait for the last.
export interface ErrorBox {
  show(text: string): void;
  readonly element: HTMLDialogElement;
}

export function CreateErrorBox(title: string): ErrorBox {
  const dialog = document.createElement('dialog');
  dialog.id = 'ErrorBox';
  dialog.setAttribute('role', 'alertdialog');
  dialog.setAttribute('aria-modal', 'true');
  dialog.setAttribute('aria-labelledby', 'ErrorBoxTitle');
  dialog.setAttribute('aria-describedby', 'ErrorBoxText');
  const heading = document.createElement('h2');
  heading.id = 'ErrorBoxTitle';
  heading.textContent = title;
  const message = document.createElement('p');
  message.id = 'ErrorBoxText';
  const buttons = document.createElement('form');
  buttons.method = 'dialog';
  const ok = document.createElement('button');
  ok.id = 'ErrorBoxOK';
  ok.textContent = 'OK';
  ok.autofocus = true;
  buttons.append(ok);
  dialog.append(heading, message, buttons);
  document.body.append(dialog);

  const waiting: string[] = [];
  const next = () => {
    const text = waiting.shift();
    if (text === undefined) return;
    message.textContent = text;
    dialog.showModal();
    ok.focus();
  };
  dialog.addEventListener('close', () => {
    // The next message after this box has gone, so each gets its own OK.
    if (waiting.length > 0) window.setTimeout(next, 0);
  });
  return {
    element: dialog,
    show(text: string) {
      waiting.push(text);
      if (!dialog.open) next();
    },
  };
}
