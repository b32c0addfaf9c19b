// The web build in headless Chromium (SwiftShader's WebGL2): the page plays a level, a finger
// and the mouse are the pointer, faults show on the page, and a lost GPU context comes back.
// Run by scripts/test-web after scripts/build-web.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  distinctColours, framesLater, kDesktop, kLoadTimeoutMs, kPhone, openPage, screenshotDir, startBrowser, state, touch as touchOn,
  waitForState,
} from './harness.mjs';

let env;
before(async () => {
  env = await startBrowser();
});
after(async () => {
  await env?.close();
});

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

// The WCAG contrast ratio of two CSS colours "rgb(r, g, b)" / "rgba(r, g, b, a)" (alpha ignored).
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, bl] = css.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

describe('the web page', () => {
  test('plays Level1 from the query in WebGL2, at the phone\'s pixel size', async () => {
    const { page, log, close } = await openPage(env, '?scene=Level1&play=1');
    try {
      const started = await waitForState(page, (s) => s.frames > 0 && s.scene === 'Level1');
      assert.deepEqual(started.screen, [540, 960], 'the drawing buffer is the CSS size times the pixel ratio');

      const gl = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const ctx = Module.tallGLContext ? Module.tallGLContext() : undefined;
        return {
          webgl2: ctx instanceof WebGL2RenderingContext,
          sameAsCanvas: ctx !== undefined && canvas.getContext('webgl2') === ctx,
          version: ctx ? ctx.getParameter(ctx.VERSION) : null,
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
      await writeFile(join(screenshotDir, 'level1.png'), png);
      const colours = await distinctColours(env.browser, png);
      assert.ok(colours > 500, `the screenshot shows a scene, not a blank page (${colours} colours)`);
      assert.equal(await page.locator('#status').isHidden(), true, 'the loading message is gone');
      assert.deepEqual(log.errors, []);

      console.log(
        `# ${gl.version}; ${running.frames} frames; ${running.frameMs.toFixed(1)} ms/frame ` +
          `(update ${running.updateMs.toFixed(1)} ms, draw ${running.drawMs.toFixed(1)} ms), ` +
          `${running.drawCalls} draw calls, ${running.triangles} triangles; ${colours} colours in ${join(screenshotDir, 'level1.png')}`,
      );
    } finally {
      await close();
    }
  });

  test('the first finger on the canvas is the pointer; a second one is ignored', async () => {
    const { page, log, close } = await openPage(env, '?scene=Level1');
    try {
      let s = await waitForState(page, (st) => st.frames > 0);
      const touch = (type, down, changed) => touchOn(page, type, down, changed);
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
      const { page, log, close } = await openPage(env, '?scene=Level1&trace=1', device);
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

  for (const { query, message } of [
    { query: '?scene=NoSuchLevel', message: "the build list has no scene 'NoSuchLevel'" },
    { query: '?scene=Level1&seed=abc', message: "--seed expects a whole number >= 0, found 'abc'" },
  ]) {
    test(`a bad query (${query}) is named on the page`, async () => {
      const { page, log, close } = await openPage(env, query);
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
    const { page, log, close } = await openPage(env, '?scene=Level1&play=1');
    try {
      await waitForState(page, (s) => s.frames > 30);
      await page.evaluate(() => {
        window.loseContext = Module.tallGLContext().getExtension('WEBGL_lose_context');
        window.loseContext.loseContext();
      });
      const lost = await waitForState(page, (s) => s.contextLost);
      await page.waitForTimeout(500);
      assert.equal((await state(page)).frames, lost.frames, 'nothing runs while the GPU is away');

      // The page says so, legibly: light text on a dark plate, whatever lies behind it.
      const message = page.locator('#status');
      assert.equal(await message.isVisible(), true, 'the page says the graphics are away');
      assert.match(await message.textContent(), /graphics/);
      const look = await message.evaluate((e) => {
        const c = getComputedStyle(e);
        return { color: c.color, background: c.backgroundColor };
      });
      const ratio = contrast(look.color, look.background);
      assert.ok(ratio >= 7, `the message's text stands out from its plate (${look.color} on ${look.background}: ${ratio.toFixed(1)}:1)`);

      await page.evaluate(() => window.loseContext.restoreContext());
      const back = await waitForState(page, (s) => !s.contextLost);
      await framesLater(page, 30);
      const colours = await distinctColours(env.browser, await page.screenshot());
      assert.ok(colours > 500, `the level is drawn again (${colours} colours)`);
      assert.ok(back.frames >= lost.frames);
      assert.equal(await message.isHidden(), true, 'the message goes once the graphics are back');
      const gl = [...log.warnings, ...log.errors].filter((l) => /WebGL|GL_|context/i.test(l));
      assert.deepEqual(gl, [], 'the old objects are not handed to the new context');
      assert.deepEqual(log.errors, []);
    } finally {
      await close();
    }
  });
});
