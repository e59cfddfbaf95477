// The built page from a local static server on a free port, for the page's
// benchmarks: sets LIEDTASTER_WEB_URL (which web/tests/browser.mjs opens)
// once the server answers. stop() ends the server.
import { spawn, spawnSync } from 'node:child_process';

export async function servePage(site) {
  const probe = spawnSync('python3', ['-c', 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'],
    { encoding: 'utf8' });
  const port = Number(probe.stdout.trim());
  const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', site, String(port)], { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(url)).ok) break;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  process.env.LIEDTASTER_WEB_URL = url;
  return { url, stop: () => server.kill() };
}
