// The last step of the browser build (node pack.mjs DIR): over the built page in DIR it writes
//   NAME.gz and NAME.br   each file compressed, for a server that sends them (serve.mjs does);
//   files.json            the build's version and every file with its size, which the page reads
//                         to show the load's progress and fetch everything at once;
//   sw.js                 the service worker (worker.js) with that version and list, so that a new
//                         build is a new worker and a new cache.
// A compressed copy newer than its file is kept, so a rebuild compresses only what changed.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const here = dirname(fileURLToPath(import.meta.url));
const made = new Set(['files.json', 'sw.js']);
const compressible = /\.(html|m?js|wasm|data|json|webmanifest|css)$/;

function walk(dir) {
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : [path];
  });
}

function fresh(copy, source) {
  try {
    return statSync(copy).mtimeMs >= statSync(source).mtimeMs;
  } catch {
    return false;
  }
}

export function pack(dir) {
  const files = walk(dir).filter((p) => !/\.(gz|br)$/.test(p) && !made.has(relative(dir, p)));
  const hash = createHash('sha256');
  const sizes = {};
  for (const path of files) {
    const name = relative(dir, path);
    const body = readFileSync(path);
    hash.update(name).update('\0').update(body);
    sizes[name] = body.length;
    if (!compressible.test(name) || body.length < 1024) continue;
    if (!fresh(path + '.gz', path)) writeFileSync(path + '.gz', gzipSync(body, { level: 9 }));
    if (!fresh(path + '.br', path)) {
      writeFileSync(path + '.br', brotliCompressSync(body, {
        params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length },
      }));
    }
  }
  const version = hash.digest('hex').slice(0, 16);
  const list = JSON.stringify({ version, files: sizes }, null, 1);
  writeFileSync(join(dir, 'files.json'), list + '\n');
  writeFileSync(join(dir, 'sw.js'), `const kBuild = ${list};\n` + readFileSync(join(here, 'worker.js'), 'utf8'));
  return version;
}

if (import.meta.url === `file://${process.argv[1]}`) console.log(`web: build ${pack(process.argv[2])}`);
