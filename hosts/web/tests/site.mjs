// SPDX-License-Identifier: MIT
// What the page's tests and its measurements share: the browser to drive and the site served.
import {spawn} from 'node:child_process';
import {statSync} from 'node:fs';
import {join} from 'node:path';

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(':')) {
    const candidate = join(folder, 'chromium');
    try {
      if (statSync(candidate).isFile()) return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM to the browser to test with)');
}

// python3's http.server on a free port of its own, as scripts/web.sh serve does on 8000.
export function serve(folder) {
  return new Promise((ready, fail) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                     '--directory', folder], {stdio: ['ignore', 'pipe', 'pipe']});
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = said.match(/port (\d+)/);
      if (port) ready({server, origin: `http://127.0.0.1:${port[1]}`});
    });
    // The server writes a line for every request on its standard error. Read and let go, its
    // pipe would fill after some hundreds of pages, and the server would stop answering in the
    // middle of a test; only its last lines are kept, to say why it ended.
    let complained = '';
    server.stderr.on('data', (chunk) => {
      complained = (complained + chunk).slice(-2000);
    });
    server.on('exit',
              (code) => fail(new Error(`http.server ended (${code}): ${said}${complained}`)));
  });
}
