// A static file server for the built page: each file as its precompressed brotli (.br) or gzip
// (.gz) copy when the browser takes that encoding and the build made one, with its type (the
// wasm must come as application/wasm to compile while it downloads), its length, and an ETag so
// that a second visit revalidates instead of downloading again.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
};

// The encodings `header` (an Accept-Encoding value) takes, of those we keep copies in.
export function acceptedEncodings(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (q && !(Number(q.slice(2)) > 0)) continue;
    if (name === 'br' || name === 'gzip' || name === '*') taken.add(name);
  }
  return taken;
}

async function fileOrNull(path) {
  try {
    const s = await stat(path);
    return s.isFile() ? s : null;
  } catch {
    return null;
  }
}

// Resolves to {url, close()}; `root` is the folder served at "/".
export async function serve(root, { port = 0, host = '127.0.0.1' } = {}) {
  const base = normalize(root) + sep;
  const server = createServer(async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400, { 'Content-Type': 'text/plain' }).end('bad path');
      return;
    }
    const file = normalize(join(base, path.endsWith('/') ? path + 'index.html' : path));
    // Nothing outside the folder, however the path is spelled.
    if (!file.startsWith(base)) {
      res.writeHead(403).end();
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const plain = await fileOrNull(file);
    if (!plain) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found: ' + path);
      return;
    }
    const accepted = acceptedEncodings(req.headers['accept-encoding']);
    let body = file;
    let encoding = null;
    let info = plain;
    for (const [name, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
      if (!accepted.has(name) && !accepted.has('*')) continue;
      const copy = await fileOrNull(file + suffix);
      // A copy older than its file is left over from an earlier build.
      if (copy && copy.mtimeMs >= plain.mtimeMs) {
        body = file + suffix;
        encoding = name;
        info = copy;
        break;
      }
    }
    const etag = `"${plain.size.toString(36)}-${Math.floor(plain.mtimeMs).toString(36)}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      // The names carry no version: every visit asks, and an unchanged file costs one 304.
      'Cache-Control': 'no-cache',
      ETag: etag,
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = info.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    try {
      res.end(await readFile(body));
    } catch {
      res.destroy();
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();
  const shownHost = address.family === 'IPv6' ? `[${address.address}]` : address.address;
  return {
    url: `http://${shownHost}:${address.port}/`,
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// `node serve.mjs DIR [PORT] [HOST]`: serves DIR until stopped (scripts/serve-web).
if (import.meta.url === `file://${process.argv[1]}`) {
  const [dir = '.', port = '8000', host = '127.0.0.1'] = process.argv.slice(2);
  const { url } = await serve(dir, { port: Number(port), host });
  console.log(`serving ${dir} at ${url} (brotli and gzip copies where the build made them)`);
}
