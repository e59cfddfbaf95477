// docs/web.png (wide) and docs/web-phone.png: the page with a song opened
// and optimised. Run against a served build:
//   LIEDTASTER_WEB_URL=http://127.0.0.1:8000/ node web/tests/screenshots.mjs
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const song = join(root, 'tests/data/songs/o-christmas-tree.txt');
const browser = await launch();
try {
  for (const [width, height, file, fullPage] of [
    [1280, 834, 'docs/web.png', false],
    [360, 740, 'docs/web-phone.png', true],
  ]) {
    const { page, context } = await openPage(browser, { width, height });
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('#Button2').click()]);
    await chooser.setFiles(song);
    await page.waitForFunction(() => document.getElementById('Memo1').value !== '');
    await page.locator('#Button4').click();
    await page.evaluate(() => document.activeElement?.blur());
    await page.screenshot({ path: join(root, file), fullPage });
    await context.close();
  }
} finally {
  await browser.close();
}
