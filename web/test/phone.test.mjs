// The game on emulated phones, played as a phone user plays it: a tap on Play, a finger dragged
// to steer, a branch that costs a heart, the lose screen and Try Again; the stored level counter
// kept through a reload or a closed tab right after Next Level; the start screen on three phones.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  emulateSafeArea, framesLater, kLoadTimeoutMs, kPhone, kPhones, kSafeAreas, openPage, screenshotDir, startBrowser,
  state, touch, waitForState,
} from './harness.mjs';

let env;
before(async () => {
  env = await startBrowser();
});
after(async () => {
  await env?.close();
});

const kPlayTimeoutMs = 90000;

async function tapPlay(page) {
  const s = await waitForState(page, (st) => st.playButton !== null && st.health !== null);
  await page.touchscreen.tap(s.playButton[0], s.playButton[1]);
  return waitForState(page, (st) => st.playButton === null, 10000);
}

// Taps the button of that name once a tap would press it.
async function tapButton(page, name, timeout = kPlayTimeoutMs) {
  const s = await waitForState(page, new Function('s', `return s.buttons[${JSON.stringify(name)}] !== undefined;`), timeout);
  const [x, y] = s.buttons[name];
  await page.touchscreen.tap(x, y);
  return s;
}

// A finger drag in small steps, one animation frame apart, as a finger moves.
async function drag(page, from, to, steps = 8) {
  await touch(page, 'touchstart', [[7, ...from]], [[7, ...from]]);
  for (let i = 1; i <= steps; ++i) {
    const at = [from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps];
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    await touch(page, 'touchmove', [[7, ...at]], [[7, ...at]]);
  }
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  await touch(page, 'touchend', [], [[7, ...to]]);
}

describe('a phone user', () => {
  test('taps Play, steers with a finger, loses a heart to a branch, loses and tries again', async () => {
    const { page, log, close } = await openPage(env, '?scene=Level1');
    try {
      const started = await tapPlay(page);
      assert.equal(started.health, 3, 'three hearts at the start');
      const rest = started.head;

      // A drag to the right and up moves the head.
      const delta = [80, -60];
      await drag(page, [180, 400], [180 + delta[0], 400 + delta[1]]);
      const moved = await waitForState(page, (s) => s.pointer.held === false);
      const shift = [moved.head[0] - rest[0], moved.head[1] - rest[1]];
      assert.ok(Math.hypot(...shift) > 0.3, `the finger moved the head (from [${rest}] to [${moved.head}])`);

      // Then the finger keeps the head where it rested, watching where it goes, as a player does;
      // held there, it meets the branches one after another.
      const gain = shift.map((d, i) => (Math.abs(d) > 0.05 ? d / delta[i] : (i === 0 ? 0.01 : -0.01)));
      let finger = [180, 400];
      await touch(page, 'touchstart', [[8, ...finger]], [[8, ...finger]]);
      let s = await state(page);
      const hearts = [s.health];
      let lionAttacked = false;
      const deadline = Date.now() + kPlayTimeoutMs;
      while (s.buttons.TryAgainButton === undefined && Date.now() < deadline) {
        if (s.head) {
          const step = [0, 1].map((k) => Math.max(-25, Math.min(25, (0.6 * (rest[k] - s.head[k])) / gain[k])));
          finger = [Math.max(20, Math.min(340, finger[0] + step[0])), Math.max(20, Math.min(620, finger[1] + step[1]))];
          await touch(page, 'touchmove', [[8, ...finger]], [[8, ...finger]]);
        }
        s = await framesLater(page, 2);
        if (s.health !== null && s.health !== hearts[hearts.length - 1]) hearts.push(s.health);
        if (s.lionsAttacking > 0) lionAttacked = true;
      }
      await touch(page, 'touchend', [], [[8, ...finger]]);
      // The run ends with the last heart, or earlier when a lion that leapt on holds on long
      // enough (a head held still does not shake it off); either way each branch cost one heart.
      const expected = [3, 2, 1, 0].slice(0, hearts.length);
      assert.deepEqual(hearts, expected, 'each branch costs one heart');
      assert.ok(hearts.length >= 2, `a branch cost a heart (hearts ${hearts})`);
      assert.ok(hearts.at(-1) === 0 || lionAttacked, `the run ended with hearts left (${hearts}) and no lion on the giraffe`);
      assert.notEqual(s.buttons.TryAgainButton, undefined, 'the lose screen comes once the hearts are gone');
      await page.touchscreen.tap(...s.buttons.TryAgainButton);

      // Try Again: the same level from its start screen, hearts full again.
      const again = await waitForState(page, (s) => s.playButton !== null && s.health === 3, kLoadTimeoutMs);
      assert.equal(again.scene, 'Level1');
      assert.deepEqual(log.errors, []);
    } finally {
      await close();
    }
  });

  // The win screen comes from the hub's win event here (tallWebWin), not from a run to the end.
  // Returns the counter before the tap and when the tap went down, once the game has acted on it
  // (the tap reaches the game with its next frame; a page closed before that never pressed it).
  async function winThenNextLevel(page) {
    await tapPlay(page);
    await page.evaluate(() => Module._tallWebWin());
    const before = (await tapButton(page, 'NextLevelButton', 20000)).state.levelToLoad;
    const tappedAt = Date.now();
    await page.waitForFunction((n) => Module.tallState().state.levelToLoad === n, before + 1, { polling: 'raf' });
    return { before, tappedAt };
  }

  test('keeps the level counter when the page reloads 100 ms after Next Level, every time', async () => {
    const context = await env.browser.newContext(kPhone);
    try {
      const { page, log } = await openPage(env, '?scene=Level1', kPhone, context);
      const kept = [];
      for (let i = 0; i < 10; ++i) {
        const { before, tappedAt } = await winThenNextLevel(page);
        await page.waitForTimeout(Math.max(0, tappedAt + 100 - Date.now()));
        await page.reload();
        const after = await waitForState(page, (s) => s.frames > 0);
        kept.push(after.state.levelToLoad === before + 1);
        assert.equal(after.state.levelToLoad, before + 1, `reload ${i + 1}: the counter rose by one`);
      }
      assert.deepEqual(kept, Array(10).fill(true));
      assert.deepEqual(log.errors, []);
    } finally {
      await context.close();
    }
  });

  test('keeps the level counter when the tab is closed right after Next Level', async () => {
    const context = await env.browser.newContext(kPhone);
    try {
      const first = await openPage(env, '?scene=Level1', kPhone, context);
      const { before } = await winThenNextLevel(first.page);
      await first.page.close();
      const second = await openPage(env, '?scene=Level1', kPhone, context);
      const s = await waitForState(second.page, (st) => st.frames > 0);
      assert.equal(s.state.levelToLoad, before + 1, 'the next visit starts from the level after');
      assert.deepEqual([...first.log.errors, ...second.log.errors], []);
    } finally {
      await context.close();
    }
  });

  test('hands the game to the autopilot, which wins Level1 by touch: past the finish line, through the walls, the dance', async () => {
    const { page, log, close } = await openPage(env, '?scene=Level1&bot=1&trace=1');
    try {
      const event = (name) => log.lines.some((l) => l.includes(`"name":"${name}"`));
      const deadline = Date.now() + 240000;
      while (!event('OnWin') && !event('OnLose') && Date.now() < deadline) await page.waitForTimeout(250);
      assert.equal(event('StartGame'), true, 'the autopilot tapped Play');
      assert.equal(event('OnLose'), false, 'the run is never lost');
      assert.equal(event('OnPassFinishLine'), true, 'the giraffe passes the finish line');
      assert.equal(event('OnDance'), true, 'the last wall passed starts the dance');
      assert.equal(event('OnWin'), true, 'the level is won');
      const s = await waitForState(page, (st) => st.buttons.NextLevelButton !== undefined || st.state.levelToLoad >= 1, 30000);
      assert.ok(s.buttons.NextLevelButton !== undefined || s.state.levelToLoad >= 1, 'the win screen comes');
      assert.deepEqual(log.errors, []);
    } finally {
      await close();
    }
  });

  for (const [name, device] of Object.entries(kPhones)) {
    test(`sees the loading screen, then the start screen inside the safe area and clear of the giraffe, on an ${name}`, async () => {
      const context = await env.browser.newContext(device);
      try {
        const page = await context.newPage();
        const insets = kSafeAreas[name];
        await emulateSafeArea(context, page, insets);
        const errors = [];
        page.on('pageerror', (e) => errors.push(e.message));
        // The loading screen as it stands before the game's code has arrived.
        await page.route('**/tallorder.wasm', () => {});
        await page.goto(env.server.url + 'index.html?scene=Level1');
        await page.locator('#loading .bar').waitFor({ state: 'visible' });
        const file = (what) => join(screenshotDir, `${name.replace(/ /g, '-')}-${what}.png`);
        await writeFile(file('loading'), await page.screenshot());
        await page.unroute('**/tallorder.wasm');
        await page.reload();

        const s = await waitForState(page, (st) => st.playButton !== null);
        const css = device.viewport;
        const ratio = Math.min(device.deviceScaleFactor, 3);
        assert.ok(Math.abs(s.screen[1] - css.height * s.pixelRatio) <= 1, `the game draws at the canvas's size (${s.screen})`);
        assert.ok(s.pixelRatio >= 1.5 && s.pixelRatio <= ratio + 1e-9, `pixel ratio ${s.pixelRatio} of ${ratio}`);
        // The page's safe area reaches the game.
        const safe = s.safeArea.map((v) => Math.round(v));
        assert.deepEqual(safe, [insets.top, insets.right, insets.bottom, insets.left], 'the game sees the safe area');
        await page.waitForTimeout(2000);  // the title's animation and the camera settle
        const settled = await state(page);
        // The buttons lie inside the safe area; Play keeps clear of the giraffe's feet.
        const inside = { left: insets.left, top: insets.top, right: css.width - insets.right, bottom: css.height - insets.bottom };
        for (const [button, [l, t, r, b]] of Object.entries(settled.buttonRects)) {
          assert.ok(l >= inside.left - 0.5 && t >= inside.top - 0.5 && r <= inside.right + 0.5 && b <= inside.bottom + 0.5,
            `${button} at [${[l, t, r, b].map(Math.round)}] lies inside the safe area [${Object.values(inside)}]`);
        }
        assert.notEqual(settled.giraffe, null, 'the giraffe is in view');
        const [, playTop] = settled.buttonRects.PlayButton;
        const [gl, , gr, giraffeBottom] = settled.giraffe;
        const [pl, , pr] = settled.buttonRects.PlayButton;
        assert.ok(playTop > giraffeBottom || pr < gl || pl > gr,
          `Play (top at ${Math.round(playTop)}) stays below the giraffe's feet (at ${Math.round(giraffeBottom)})`);
        await writeFile(file('start'), await page.screenshot());
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});
