// web/serve.mjs, the server of scripts/serve-web: the precompressed copy the browser takes, the
// right type, length and caching headers, revalidation, and nothing outside the folder.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, utimes, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { request } from 'node:http';
import { acceptedEncodings, serve } from '../serve.mjs';
import { webDir } from './harness.mjs';

let dir;
let server;

before(async () => {
  dir = await mkdtemp(join(tmpdir(), 'tall-serve-'));
  await writeFile(join(dir, 'game.wasm'), 'raw wasm bytes');
  await writeFile(join(dir, 'game.wasm.br'), 'br');
  await writeFile(join(dir, 'game.wasm.gz'), 'gzip!');
  await writeFile(join(dir, 'index.html'), '<!doctype html>');
  await writeFile(join(dir, 'stale.js'), 'new text');
  await writeFile(join(dir, 'stale.js.gz'), 'old');
  const past = new Date(Date.now() - 60000);
  await utimes(join(dir, 'stale.js.gz'), past, past);
  await writeFile(join(dir, 'outside.txt'), 'x');
  server = await serve(join(dir));
});

after(async () => {
  await server?.close();
  await rm(dir, { recursive: true, force: true });
});

// A raw GET (fetch would decode the body and hide the encoding); resolves to {status, headers, body}.
function get(path, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = request(new URL(path, server.url), { headers, method: 'GET' }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString() }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('the web server', () => {
  test('sends the copy in the best encoding the browser takes, typed and sized', async () => {
    const cases = [
      { accept: 'gzip, deflate, br', encoding: 'br', body: 'br' },
      { accept: 'gzip', encoding: 'gzip', body: 'gzip!' },
      { accept: 'br;q=0, gzip;q=0.5', encoding: 'gzip', body: 'gzip!' },
      { accept: 'identity', encoding: undefined, body: 'raw wasm bytes' },
      { accept: undefined, encoding: undefined, body: 'raw wasm bytes' },
    ];
    for (const c of cases) {
      const r = await get('/game.wasm', c.accept ? { 'Accept-Encoding': c.accept } : {});
      assert.equal(r.status, 200, c.accept);
      assert.equal(r.headers['content-encoding'], c.encoding, c.accept);
      assert.equal(r.body, c.body, c.accept);
      assert.equal(r.headers['content-type'], 'application/wasm', c.accept);
      assert.equal(Number(r.headers['content-length']), Buffer.byteLength(c.body), c.accept);
      assert.equal(r.headers.vary, 'Accept-Encoding', c.accept);
      assert.equal(r.headers['cache-control'], 'no-cache', c.accept);
    }
  });

  test('revalidates with the ETag of the encoding sent', async () => {
    const first = await get('/game.wasm', { 'Accept-Encoding': 'br' });
    const again = await get('/game.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body, '');
    const other = await get('/game.wasm', { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag });
    assert.equal(other.status, 200, 'the gzip copy is another representation');
  });

  test('never sends a compressed copy older than its file', async () => {
    const r = await get('/stale.js', { 'Accept-Encoding': 'gzip' });
    assert.equal(r.headers['content-encoding'], undefined);
    assert.equal(r.body, 'new text');
  });

  test('serves the index for the folder and nothing outside it', async () => {
    assert.equal((await get('/')).body, '<!doctype html>');
    assert.equal((await get('/')).headers['content-type'], 'text/html; charset=utf-8');
    assert.equal((await get('/missing.js')).status, 404);
    assert.equal((await get('/..%2f..%2fetc%2fpasswd')).status, 403);
    assert.equal((await get('/%E0%A4%A')).status, 400);
  });

  test('reads Accept-Encoding as browsers write it', () => {
    const cases = [
      ['gzip, deflate, br, zstd', ['br', 'gzip']],
      ['br;q=0', []],
      ['GZIP;q=1.0', ['gzip']],
      ['*', ['*']],
      ['', []],
    ];
    for (const [header, expected] of cases) assert.deepEqual([...acceptedEncodings(header)].sort(), expected.sort(), header);
  });

  test("sends the build's own brotli and gzip copies of every file the page loads", async () => {
    const built = await serve(webDir);
    try {
      for (const file of ['index.html', 'page.js', 'tallorder.js', 'tallorder.wasm', 'tallorder.data']) {
        for (const encoding of ['br', 'gzip']) {
          const r = await new Promise((resolve, reject) => {
            request(new URL(file, built.url), { headers: { 'Accept-Encoding': encoding } }, (res) => {
              res.resume();
              res.on('end', () => resolve(res));
            }).on('error', reject).end();
          });
          assert.equal(r.statusCode, 200, file);
          assert.equal(r.headers['content-encoding'], encoding, `${file}: the build's .${encoding === 'br' ? 'br' : 'gz'} copy is current`);
        }
      }
    } finally {
      await built.close();
    }
  });
});
