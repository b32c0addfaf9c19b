// The first visit on a slow phone network: Slow 4G (1.6 Mbps down, 750 kbps up, 150 ms round
// trip) by the DevTools protocol's network emulation, a cold cache, the server of scripts/serve-web.
// The page paints its loading screen from the HTML alone, then the game's logo and loading scenes
// (1.5 s each, the game's own pace) lead to the start screen. Prints the figures.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { kPhones, startBrowser } from './harness.mjs';

let env;
before(async () => {
  env = await startBrowser();
});
after(async () => {
  await env?.close();
});

const kSlow4G = { offline: false, latency: 150, downloadThroughput: (1.6e6 / 8) | 0, uploadThroughput: (750e3 / 8) | 0 };

describe('a first visit on Slow 4G', () => {
  test('paints the loading screen within 1.5 s and reaches the start screen', async () => {
    const context = await env.browser.newContext(kPhones['Pixel 7']);
    try {
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
      await cdp.send('Network.emulateNetworkConditions', kSlow4G);
      const received = new Map();
      const urls = new Map();
      cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
      cdp.on('Network.loadingFinished', (e) => received.set(urls.get(e.requestId), e.encodedDataLength));

      // Milestones in the page's own clock (from navigation start), recorded as they happen.
      await page.addInitScript(() => {
        window.tallMilestones = {};
        const mark = (name) => {
          if (!(name in window.tallMilestones)) window.tallMilestones[name] = performance.now();
        };
        const watch = () => {
          const s = window.Module && Module.tallState ? Module.tallState() : null;
          if (s && s.frames > 0) mark('gameStarted');
          if (s && s.playButton !== null) mark('startScreen');
          if (!('startScreen' in window.tallMilestones)) requestAnimationFrame(watch);
        };
        requestAnimationFrame(watch);
      });
      await page.goto(env.server.url + 'index.html');
      await page.waitForFunction(() => 'startScreen' in window.tallMilestones, null, { timeout: 60000, polling: 100 });
      const m = await page.evaluate(() => {
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        return { ...window.tallMilestones, loadingScreen: paint ? paint.startTime : null };
      });
      const bytes = [...received.entries()].map(([url, n]) => [url.split('/').pop().split('?')[0], n]);
      const total = bytes.reduce((sum, [, n]) => sum + n, 0);
      console.log(
        `# Slow 4G, cold cache: loading screen painted at ${(m.loadingScreen / 1000).toFixed(2)} s, ` +
          `first game frame at ${(m.gameStarted / 1000).toFixed(2)} s, start screen at ${(m.startScreen / 1000).toFixed(2)} s ` +
          `(of which 3.0 s are the logo and loading scenes); ${total} bytes over the wire: ` +
          bytes.map(([f, n]) => `${f} ${n}`).join(', '),
      );
      assert.ok(m.loadingScreen !== null && m.loadingScreen <= 1500, `the loading screen paints by 1.5 s (${m.loadingScreen} ms)`);
      // The game's code and content come compressed: far less than their 1.1 MB raw.
      assert.ok(total < 600000, `the first visit moves ${total} bytes`);
      assert.ok(m.gameStarted < m.startScreen);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
