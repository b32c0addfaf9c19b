// The web build in headless Chromium (SwiftShader's WebGL2): the page plays a level, a finger
// and the mouse are the pointer, the settings outlive a reload, faults show on the page, and a
// lost GPU context comes back. Run by scripts/test-web after scripts/build-web.
//
// Environment: TALL_WEB_DIR (the built page, default ../build-web-app), CHROMIUM (default
// /usr/bin/chromium), TALL_WEB_SCREENSHOT (where the level's screenshot goes).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const webDir = resolve(process.env.TALL_WEB_DIR || join(here, '..', '..', 'build-web-app'));
const screenshotPath = process.env.TALL_WEB_SCREENSHOT || join(webDir, 'screenshot.png');
const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';

// A phone held upright: 360x640 CSS pixels at a pixel ratio of 1.5 gives the game's own
// 540x960 drawing buffer.
const kPhone = { viewport: { width: 360, height: 640 }, deviceScaleFactor: 1.5, isMobile: true, hasTouch: true };
const kDesktop = { viewport: { width: 800, height: 600 }, deviceScaleFactor: 1 };
const kLoadTimeoutMs = 60000;

let browser;
let server;

before(async () => {
  server = await serve(webDir);
  browser = await chromium.launch({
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
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A page of the built game with everything it said on the console.
async function openPage(query, device = kPhone, context = null) {
  const ctx = context || (await browser.newContext(device));
  const page = await ctx.newPage();
  const log = { errors: [], lines: [] };
  page.on('console', (m) => {
    log.lines.push(m.text());
    if (m.type() === 'error') log.errors.push(m.text());
  });
  page.on('pageerror', (e) => log.errors.push('uncaught: ' + e.message));
  page.on('requestfailed', (r) => log.errors.push('request failed: ' + r.url()));
  await page.goto(server.url + 'index.html' + query);
  return { page, log, context: ctx, close: () => (context ? page.close() : ctx.close()) };
}

const state = (page) => page.evaluate(() => (window.Module && Module._tallWebState ? Module.tallState() : null));

// Waits until the host's state satisfies `predicate` (a function of the state, run in the page).
async function waitForState(page, predicate, timeout = kLoadTimeoutMs) {
  await page.waitForFunction(
    (source) => {
      if (!window.Module || !Module._tallWebState) return false;
      const s = Module.tallState();
      return s !== null && new Function('s', 'return (' + source + ')(s);')(s);
    },
    predicate.toString(),
    { timeout, polling: 100 },
  );
  return state(page);
}

async function framesLater(page, frames) {
  const start = (await state(page)).frames;
  return waitForState(page, new Function('s', `return s.frames >= ${start + frames};`));
}

// How many different colours a PNG shows (counted in a blank page, from the decoded image).
async function distinctColours(png) {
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

// The engine's pointer is in drawing-buffer pixels, origin bottom-left.
function pixelOf(cssX, cssY, s) {
  return [cssX * s.pixelRatio, s.screen[1] - cssY * s.pixelRatio];
}

function assertNear(actual, expected, what) {
  assert.ok(
    Math.abs(actual[0] - expected[0]) <= 1.5 && Math.abs(actual[1] - expected[1]) <= 1.5,
    `${what}: expected about [${expected}], found [${actual}]`,
  );
}

describe('the web page', () => {
  test('plays Level1 from the query in WebGL2, at the phone\'s pixel size', async () => {
    const { page, log, close } = await openPage('?scene=Level1&play=1');
    try {
      const started = await waitForState(page, (s) => s.frames > 0 && s.scene === 'Level1');
      assert.deepEqual(started.screen, [540, 960], 'the drawing buffer is the CSS size times the pixel ratio');

      const gl = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        return {
          webgl2: typeof GLctx !== 'undefined' && GLctx instanceof WebGL2RenderingContext,
          sameAsCanvas: typeof GLctx !== 'undefined' && canvas.getContext('webgl2') === GLctx,
          version: typeof GLctx !== 'undefined' ? GLctx.getParameter(GLctx.VERSION) : null,
          buffer: [canvas.width, canvas.height],
        };
      });
      assert.ok(gl.webgl2, 'the game draws through a WebGL2 context');
      assert.ok(gl.sameAsCanvas, "that context is the page canvas's");
      assert.deepEqual(gl.buffer, [540, 960]);

      // A few seconds of play: Play was pressed and the level runs.
      await page.waitForTimeout(4000);
      const running = await waitForState(page, (s) => s.frames > 60 && s.playButton === null);
      assert.equal(running.state.sceneType, 'Game');
      assert.ok(running.drawCalls > 10, `the level draws its objects (${running.drawCalls} draw calls)`);

      const png = await page.screenshot();
      await writeFile(screenshotPath, png);
      const colours = await distinctColours(png);
      assert.ok(colours > 500, `the screenshot shows a scene, not a blank page (${colours} colours)`);
      assert.equal(await page.locator('#status').isHidden(), true, 'the loading message is gone');
      assert.deepEqual(log.errors, []);

      console.log(
        `# ${gl.version}; ${running.frames} frames; ${running.frameMs.toFixed(1)} ms/frame ` +
          `(update ${running.updateMs.toFixed(1)} ms, draw ${running.drawMs.toFixed(1)} ms), ` +
          `${running.drawCalls} draw calls, ${running.triangles} triangles; ${colours} colours in ${screenshotPath}`,
      );
    } finally {
      await close();
    }
  });

  test('the first finger on the canvas is the pointer; a second one is ignored', async () => {
    const { page, log, close } = await openPage('?scene=Level1');
    try {
      let s = await waitForState(page, (st) => st.frames > 0);
      // Touch events built in the page: the protocol's own touches cannot lift one finger of two.
      // A point is [id, clientX, clientY]: `down` the fingers on the glass after the event,
      // `changed` those that landed, moved or lifted. Returns whether the page let the browser's
      // default (scrolling, zooming) happen.
      const touch = (type, down, changed) =>
        page.evaluate(
          ([type, down, changed]) => {
            const canvas = document.getElementById('canvas');
            const make = ([id, x, y]) =>
              new Touch({ identifier: id, target: canvas, clientX: x, clientY: y, pageX: x, pageY: y });
            const touches = down.map(make);
            const e = new TouchEvent(type, {
              touches, targetTouches: touches, changedTouches: changed.map(make), bubbles: true, cancelable: true,
            });
            return canvas.dispatchEvent(e);
          },
          [type, down, changed],
        );
      const A = (x, y) => [1, x, y];
      const B = (x, y) => [2, x, y];

      assert.equal(await touch('touchstart', [A(100, 200)], [A(100, 200)]), false, 'the page takes the touch');
      s = await waitForState(page, (st) => st.pointer.held);
      assertNear(s.pointer.position, pixelOf(100, 200, s), 'the finger lands');

      await touch('touchstart', [A(100, 200), B(250, 500)], [B(250, 500)]);
      assert.equal(await touch('touchmove', [A(100, 200), B(260, 520)], [B(260, 520)]), false, 'no scrolling');
      s = await framesLater(page, 3);
      assert.ok(s.pointer.held);
      assertNear(s.pointer.position, pixelOf(100, 200, s), 'a second finger leaves the pointer where it was');

      await touch('touchmove', [A(120, 260), B(260, 520)], [A(120, 260)]);
      s = await waitForState(page, (st) => st.pointer.position[1] < 600);
      assertNear(s.pointer.position, pixelOf(120, 260, s), 'the first finger drags the pointer');

      // The first finger lifts: released, although the second is still down.
      await touch('touchend', [B(260, 520)], [A(120, 260)]);
      s = await waitForState(page, (st) => !st.pointer.held);
      await touch('touchmove', [B(300, 400)], [B(300, 400)]);
      s = await framesLater(page, 3);
      assert.equal(s.pointer.held, false, 'the second finger does not take over');
      assertNear(s.pointer.position, pixelOf(120, 260, s), 'nor moves the pointer');
      await touch('touchend', [], [B(300, 400)]);

      // The next finger down is the pointer again; a cancelled touch (a system gesture) lifts it.
      await touch('touchstart', [[3, 50, 60]], [[3, 50, 60]]);
      s = await waitForState(page, (st) => st.pointer.held);
      assertNear(s.pointer.position, pixelOf(50, 60, s), 'a new first finger');
      await touch('touchcancel', [], [[3, 50, 60]]);
      await waitForState(page, (st) => !st.pointer.held);
      assert.deepEqual(log.errors, []);
    } finally {
      await close();
    }
  });

  for (const { name, device, press } of [
    { name: 'a tap', device: kPhone, press: (page, x, y) => page.touchscreen.tap(x, y) },
    { name: 'a mouse click', device: kDesktop, press: (page, x, y) => page.mouse.click(x, y) },
  ]) {
    test(`${name} on Play starts the game`, async () => {
      const { page, log, close } = await openPage('?scene=Level1&trace=1', device);
      try {
        const s = await waitForState(page, (st) => st.playButton !== null);
        const started = () => log.lines.some((l) => l.includes('"name":"StartGame"'));
        await page.waitForTimeout(300);
        assert.equal(started(), false, 'nothing starts the game before the press');
        await press(page, s.playButton[0], s.playButton[1]);
        await page.waitForFunction(() => Module.tallState().playButton === null, null, { timeout: 10000 });
        await framesLater(page, 2);
        assert.ok(started(), 'the trace shows StartGame after the press');
        assert.deepEqual(log.errors, []);
      } finally {
        await close();
      }
    });
  }

  test('the settings store outlives a reload', async () => {
    const context = await browser.newContext(kPhone);
    try {
      const first = await openPage('?scene=Level1', kPhone, context);
      let s = await waitForState(first.page, (st) => st.frames > 0);
      const before = s.state.levelToLoad;
      // What the store writes when a level is won, written as it would, then saved by the page.
      await first.page.evaluate((n) => {
        const doc = { version: 1, ints: { LevelToLoad: n }, floats: {}, strings: {} };
        FS.writeFile('/persist/settings.json', JSON.stringify(doc, null, 2) + '\n');
      }, before + 5);
      await first.page.waitForFunction(
        () => Module.tallPersist.syncedStamp !== null && Module.tallPersist.syncedStamp === Module.tallPersist.stamp(),
        null,
        { timeout: 10000 },
      );
      assert.deepEqual(first.log.errors, []);
      await first.close();

      const second = await openPage('?scene=Level1', kPhone, context);
      s = await waitForState(second.page, (st) => st.frames > 0);
      assert.equal(s.state.levelToLoad, before + 5, 'the next visit reads what the last one saved');
      assert.deepEqual(second.log.errors, []);
      await second.close();
    } finally {
      await context.close();
    }
  });

  for (const { query, message } of [
    { query: '?scene=NoSuchLevel', message: "the build list has no scene 'NoSuchLevel'" },
    { query: '?scene=Level1&seed=abc', message: "--seed expects a whole number >= 0, found 'abc'" },
  ]) {
    test(`a bad query (${query}) is named on the page`, async () => {
      const { page, log, close } = await openPage(query);
      try {
        const status = page.locator('#status.fault');
        await status.waitFor({ state: 'visible', timeout: kLoadTimeoutMs });
        assert.ok((await status.textContent()).includes(message), await status.textContent());
        assert.ok(log.errors.some((e) => e.includes(message)), 'and on the console');
        assert.equal(await state(page), null, 'no game runs');
      } finally {
        await close();
      }
    });
  }

  test('a lost GPU context comes back and the game draws again', async () => {
    const { page, log, close } = await openPage('?scene=Level1&play=1');
    try {
      await waitForState(page, (s) => s.frames > 30);
      await page.evaluate(() => {
        window.loseContext = GLctx.getExtension('WEBGL_lose_context');
        window.loseContext.loseContext();
      });
      const lost = await waitForState(page, (s) => s.contextLost);
      await page.waitForTimeout(500);
      assert.equal((await state(page)).frames, lost.frames, 'nothing runs while the GPU is away');

      await page.evaluate(() => window.loseContext.restoreContext());
      const back = await waitForState(page, (s) => !s.contextLost);
      await framesLater(page, 30);
      const colours = await distinctColours(await page.screenshot());
      assert.ok(colours > 500, `the level is drawn again (${colours} colours)`);
      assert.ok(back.frames >= lost.frames);
      assert.deepEqual(log.errors, []);
    } finally {
      await close();
    }
  });
});
