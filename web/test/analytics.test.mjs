// The page's analytics as a collector sees them: each level's start, complete and fail posted in
// order, once each; events the collector could not take kept through a reload and sent when it
// is back. And the page hidden standing play still until it is shown again.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { framesLater, kLoadTimeoutMs, kPhone, openPage, startBrowser, state, waitForState } from './harness.mjs';

let env;
before(async () => {
  env = await startBrowser();
});
after(async () => {
  await env?.close();
});

// A collector on a free localhost port: it takes NDJSON posts from the page (another origin, so it
// answers the browser's CORS questions) and keeps every line; while `down` it answers 503.
async function startCollector() {
  const c = { lines: [], down: false };
  const server = createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.setHeader('Access-Control-Allow-Methods', 'POST');
    res.setHeader('Access-Control-Allow-Headers', 'Content-Type');
    if (req.method === 'OPTIONS') {
      res.writeHead(204).end();
      return;
    }
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      if (c.down || req.method !== 'POST') {
        res.writeHead(503).end();
        return;
      }
      for (const line of body.split('\n')) if (line.trim()) c.lines.push(JSON.parse(line));
      res.writeHead(204).end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  c.url = `http://127.0.0.1:${server.address().port}/events`;
  c.close = () => new Promise((resolve) => server.close(resolve));
  return c;
}

const events = (lines) => lines.map((l) => `${l.status} ${l.label}`);

async function until(what, predicate, timeout = kLoadTimeoutMs) {
  const deadline = Date.now() + timeout;
  while (!predicate()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function tapButton(page, name, timeout = kLoadTimeoutMs) {
  const s = await waitForState(page, new Function('s', `return s.buttons[${JSON.stringify(name)}] !== undefined;`), timeout);
  await page.touchscreen.tap(...s.buttons[name]);
}

// From a level's start screen: Play, the win, Next Level.
async function winLevel(page) {
  await tapButton(page, 'PlayButton');
  await waitForState(page, (s) => s.buttons.PlayButton === undefined, 10000);
  await page.evaluate(() => Module._tallWebWin());
  await tapButton(page, 'NextLevelButton', 20000);
}

describe('the page\'s analytics', () => {
  test('posts each level\'s start, complete and fail to the collector in order, once each', async () => {
    const collector = await startCollector();
    // From the logo scene, which starts the service, on a fresh install.
    const { page, log, close } = await openPage(env, '?analyticsUrl=' + encodeURIComponent(collector.url));
    try {
      await until('the first start', () => collector.lines.length >= 1);
      await winLevel(page);
      await until('the next level\'s start', () => collector.lines.length >= 3);
      await tapButton(page, 'PlayButton');
      await page.evaluate(() => Module._tallWebLose());
      await tapButton(page, 'TryAgainButton', 20000);
      await until('the start after Try Again', () => collector.lines.length >= 5);
      await page.waitForTimeout(500);  // nothing more, nothing twice
      assert.deepEqual(events(collector.lines),
        ['start Level_001', 'complete Level_001', 'start Level_002', 'fail Level_002', 'start Level_002']);
      const seqs = collector.lines.map((l) => l.seq);
      assert.deepEqual(seqs, [...seqs].sort((a, b) => a - b), 'in the order they happened');
      assert.equal(new Set(collector.lines.map((l) => l.session)).size, 1, 'one play session');
      for (const l of collector.lines) assert.equal(l.build, '1.6');
      assert.deepEqual(log.errors, []);
    } finally {
      await close();
      await collector.close();
    }
  });

  test('keeps what the collector could not take through a reload and sends it once it is back', async () => {
    const collector = await startCollector();
    const context = await env.browser.newContext(kPhone);
    try {
      const { page } = await openPage(env, '?analyticsUrl=' + encodeURIComponent(collector.url), kPhone, context);
      await until('the first start', () => collector.lines.length >= 1);
      collector.down = true;
      await winLevel(page);
      // The complete and the next start wait in the page's storage.
      await page.waitForFunction(() => JSON.parse(localStorage.getItem('tallorder.analytics') || '[]').length === 2,
        null, { timeout: kLoadTimeoutMs });
      await page.reload();
      await waitForState(page, (s) => s.state.sceneType === 'Game');  // the new visit's start is queued too
      await page.waitForFunction(() => JSON.parse(localStorage.getItem('tallorder.analytics') || '[]').length === 3,
        null, { timeout: kLoadTimeoutMs });
      collector.down = false;
      await until('the kept events', () => collector.lines.length >= 4, 60000);
      await page.waitForTimeout(1000);
      assert.deepEqual(events(collector.lines), ['start Level_001', 'complete Level_001', 'start Level_002', 'start Level_002']);
      const keys = collector.lines.map((l) => `${l.session}/${l.seq}`);
      assert.equal(new Set(keys).size, keys.length, 'nothing doubled');
      assert.notEqual(collector.lines[3].session, collector.lines[0].session, 'the last start is the new visit\'s');
      assert.equal(await page.evaluate(() => localStorage.getItem('tallorder.analytics')), null, 'nothing left to send');
    } finally {
      await context.close();
      await collector.close();
    }
  });
});

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

describe('the page hidden', () => {
  test('stands play still while hidden and goes on when shown again', async () => {
    const context = await env.browser.newContext(kPhone);
    try {
      const { page, log } = await openPage(env, '?scene=Level1&play=1', kPhone, context);
      const running = await waitForState(page, (s) => s.playButton === null && s.health !== null && s.gameTime > 1);
      assert.equal(running.timeScale, 1);
      // Headless Chromium keeps every tab visible, so the page is told it is hidden as a phone's
      // browser tells it: document.hidden and visibilityState change, then visibilitychange fires.
      // The animation frames go on here, so the game's own clock is what must stand still.
      await setHidden(page, true);
      await framesLater(page, 5);
      const hidden = await state(page);
      assert.equal(hidden.gameShown, false);
      assert.equal(hidden.timeScale, 0, 'play stands still (and the mixer plays silence)');
      await page.waitForTimeout(1000);
      assert.equal((await state(page)).gameTime, hidden.gameTime, 'no game time passes while hidden');

      await setHidden(page, false);
      const shown = await waitForState(page, (s) => s.timeScale === 1, 10000);
      assert.equal(shown.gameShown, true);
      await waitForState(page, new Function('s', `return s.gameTime > ${hidden.gameTime + 0.5};`), 10000);
      assert.deepEqual(log.errors, []);
    } finally {
      await context.close();
    }
  });
});
