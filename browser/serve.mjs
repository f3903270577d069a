// Serves the built page on 127.0.0.1 (node serve.mjs DIR PORT): the files of DIR, with the types
// the browser wants for modules, WebAssembly and the web app's manifest, and a file's
// pre-compressed copy (NAME.br, NAME.gz, made by pack.mjs) with its Content-Encoding where the
// browser accepts it. Port 0 picks a free one; the address is printed.
//
// For the tests, serve(dir, {port, compressed, fail}): compressed false serves as a plain static
// server does (the files as they are); fail names files answered with an error (server.failing,
// a set of their paths, mends them).
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.css': 'text/css',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The file to send for `path`: a pre-compressed copy when the browser takes its encoding.
async function choose(dir, path, accepted, compressed) {
  const file = join(dir, path);
  if (compressed) {
    for (const [encoding, suffix] of encodings) {
      if (!accepted.includes(encoding)) continue;
      try {
        const s = await stat(file + suffix);
        return { file: file + suffix, encoding, mtime: s.mtimeMs };
      } catch {}
    }
  }
  return { file, encoding: null, mtime: (await stat(file)).mtimeMs };
}

export function serve(dir, { port = 0, compressed = true, fail = [] } = {}) {
  const failing = new Set(fail.map((name) => '/' + name));
  const server = createServer(async (req, res) => {
    let path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (path.includes('..')) { res.writeHead(403).end(); return; }
    if (path.endsWith('/')) path += 'index.html';
    if (failing.has(path)) { res.writeHead(503).end(); return; }
    try {
      const accepted = String(req.headers['accept-encoding'] || '');
      const { file, encoding, mtime } = await choose(dir, path, accepted, compressed);
      const headers = {
        'Content-Type': types[extname(path)] || 'application/octet-stream',
        'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding',
        'ETag': `"${Math.floor(mtime)}${encoding ? '-' + encoding : ''}"`,
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      if (req.headers['if-none-match'] === headers.ETag) { res.writeHead(304, headers).end(); return; }
      const body = await readFile(file);
      res.writeHead(200, { ...headers, 'Content-Length': body.length });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404).end();
    }
  });
  server.failing = failing;  // a test may mend a file
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const server = await serve(process.argv[2], { port: Number(process.argv[3] || 8080) });
  console.log(`School bus in the browser: http://127.0.0.1:${server.address().port}/`);
}
