// What the browser tests share: the built page served on a free localhost port, headless
// Chromium with WebGL2 on SwiftShader, the phones they emulate, and waits on the host's state.
//
// Environment: TALL_WEB_DIR (the built page, default ../../build-web-app), CHROMIUM (default
// /usr/bin/chromium), TALL_WEB_SCREENSHOTS (where screenshots go, default the page's screenshots/).
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const webDir = resolve(process.env.TALL_WEB_DIR || join(here, '..', '..', 'build-web-app'));
export const screenshotDir = process.env.TALL_WEB_SCREENSHOTS || join(webDir, 'screenshots');
const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';

// A phone held upright: 360x640 CSS pixels at a pixel ratio of 1.5 gives the game's own
// 540x960 drawing buffer.
export const kPhone = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 1.5, isMobile: true, hasTouch: true };
export const kDesktop = { viewport: { width: 800, height: 600 }, deviceScaleFactor: 1 };
// The phones of the screenshots, by their CSS viewport and pixel ratio.
export const kPhones = {
  'Pixel 7': { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true },
  'iPhone 13': { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  'iPhone SE': { viewport: { width: 375, height: 667 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};
// Their safe areas in the browser, in CSS pixels (env(safe-area-inset-*)): the iPhone 13's notch
// and home bar; the others have none in a browser tab.
export const kSafeAreas = {
  'Pixel 7': { top: 0, right: 0, bottom: 0, left: 0 },
  'iPhone 13': { top: 47, right: 0, bottom: 34, left: 0 },
  'iPhone SE': { top: 0, right: 0, bottom: 0, left: 0 },
};
export const kLoadTimeoutMs = 60000;

// Makes the page's env(safe-area-inset-*) report `insets` (CSS pixels), as a notched phone does.
export async function emulateSafeArea(context, page, insets) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  return cdp;
}

// Starts the server and the browser; returns {browser, server, close()}.
export async function startBrowser() {
  mkdirSync(screenshotDir, { recursive: true });
  const server = await serve(webDir);
  const browser = await chromium.launch({
    executablePath,
    headless: true,
    args: [
      '--headless',
      '--use-angle=swiftshader',
      '--use-gl=angle',
      '--enable-unsafe-swiftshader',
      '--ignore-gpu-blocklist',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
  return {
    browser,
    server,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// A page of the built game with everything it said on the console.
export async function openPage(env, query, device = kPhone, context = null) {
  const ctx = context || (await env.browser.newContext(device));
  const page = await ctx.newPage();
  const log = { errors: [], warnings: [], lines: [] };
  page.on('console', (m) => {
    log.lines.push(m.text());
    if (m.type() === 'error') log.errors.push(m.text());
    if (m.type() === 'warning') log.warnings.push(m.text());
  });
  page.on('pageerror', (e) => log.errors.push('uncaught: ' + e.message));
  page.on('requestfailed', (r) => log.errors.push('request failed: ' + r.url()));
  await page.goto(env.server.url + 'index.html' + query);
  return { page, log, context: ctx, close: () => (context ? page.close() : ctx.close()) };
}

export const state = (page) => page.evaluate(() => (window.Module && Module.tallState ? Module.tallState() : null));

// Waits until the host's state satisfies `predicate` (a function of the state, run in the page).
export async function waitForState(page, predicate, timeout = kLoadTimeoutMs) {
  await page.waitForFunction(
    (source) => {
      if (!window.Module || !Module.tallState) return false;
      const s = Module.tallState();
      return s !== null && new Function('s', 'return (' + source + ')(s);')(s);
    },
    predicate.toString(),
    { timeout, polling: 50 },
  );
  return state(page);
}

export async function framesLater(page, frames) {
  const start = (await state(page)).frames;
  return waitForState(page, new Function('s', `return s.frames >= ${start + frames};`));
}

// Touch events built in the page: the protocol's own touches cannot lift one finger of two.
// A point is [id, clientX, clientY]: `down` the fingers on the glass after the event, `changed`
// those that landed, moved or lifted. Returns whether the page let the browser's default
// (scrolling, zooming) happen.
export function touch(page, type, down, changed) {
  return page.evaluate(
    ([type, down, changed]) => {
      const canvas = document.getElementById('canvas');
      const make = ([id, x, y]) => new Touch({ identifier: id, target: canvas, clientX: x, clientY: y, pageX: x, pageY: y });
      const touches = down.map(make);
      const e = new TouchEvent(type, {
        touches, targetTouches: touches, changedTouches: changed.map(make), bubbles: true, cancelable: true,
      });
      return canvas.dispatchEvent(e);
    },
    [type, down, changed],
  );
}

// How many different colours a PNG shows (counted in a blank page, from the decoded image).
export async function distinctColours(browser, png) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let i = 0; i < px.length; i += 4) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
      return seen.size;
    }, png.toString('base64'));
  } finally {
    await page.close();
  }
}
