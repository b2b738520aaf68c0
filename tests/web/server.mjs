// The page folder served as the README serves it (python3 -m http.server), on a free port
// or on `port` (the same address again after a stop).
import { spawn } from 'node:child_process';

export function serve(folder, port = 0) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', folder],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const found = said.match(/port (\d+)/);
      if (found) {
        resolve({
          url: `http://127.0.0.1:${found[1]}/`, port: Number(found[1]),
          stop: () => new Promise((done) => { server.once('exit', done); server.kill(); }),
        });
      }
    });
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}) before serving: ${said}`)));
  });
}
