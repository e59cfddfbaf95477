// What the page's tests share: Debian's chromium driven by playwright-core,
// a page of the served build with every console error and every request to
// another origin recorded.
import { chromium } from 'playwright-core';

export const baseUrl = process.env.LIEDTASTER_WEB_URL ?? 'http://127.0.0.1:8000/';

export const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function launch() {
  return chromium.launch({
    executablePath: process.env.LIEDTASTER_CHROMIUM ?? '/usr/bin/chromium',
    args: chromiumArgs,
    headless: true,
  });
}

// A new context and page at the base URL (or path below it), once the window
// is up. Returns the page and the lists the test checks at its end.
export async function openPage(browser, { width = 1280, height = 800, path = '', permissions = [], waitReady = true } = {}) {
  const context = await browser.newContext({
    viewport: { width, height },
    locale: 'de-DE',
    permissions,
    deviceScaleFactor: 1,
  });
  const page = await context.newPage();
  const { consoleErrors, foreignRequests } = watch(context, page);
  await page.goto(new URL(path, baseUrl).href);
  if (waitReady) await page.waitForSelector('body[data-state="ready"]', { timeout: 15000 });
  return { context, page, consoleErrors, foreignRequests };
}

// Records the page's console errors and the context's requests to another
// origin, in lists the test checks at its end.
export function watch(context, page) {
  const consoleErrors = [];
  const foreignRequests = [];
  const origin = new URL(baseUrl).origin;
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  context.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol !== 'data:' && url.protocol !== 'blob:' && url.origin !== origin) foreignRequests.push(request.url());
  });
  return { consoleErrors, foreignRequests };
}

// The error box's text once it is shown, after which OK closes it.
export async function takeErrorBox(page) {
  const box = page.locator('dialog#ErrorBox[open]');
  await box.waitFor({ timeout: 5000 });
  const title = await box.locator('#ErrorBoxTitle').textContent();
  const text = await box.locator('#ErrorBoxText').textContent();
  await box.locator('#ErrorBoxOK').click();
  await page.locator('dialog#ErrorBox[open]').waitFor({ state: 'detached', timeout: 5000 }).catch(() => {});
  await page.waitForFunction(() => !document.querySelector('dialog#ErrorBox')?.open);
  return { title, text };
}
