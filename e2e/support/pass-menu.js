'use strict';
// The pass menu's hit rows are those of its last paint, so after a click that
// selects a carrier they appear only with the next frame.

const readRows = (page) => page.evaluate(() => globalThis.ZorvanRenderer.passMenuRows() || []);

// The rows of a menu that must show: waits for the paint.
async function passMenuRows(page) {
  await page.waitForFunction(() => (globalThis.ZorvanRenderer.passMenuRows() || []).length > 0);
  return readRows(page);
}

// The rows after the next paint, empty when the selection shows no menu.
async function paintedPassMenuRows(page) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  return readRows(page);
}

// Clicks the middle of a row of the menu (the first unless pick chooses).
async function clickPassRow(page, pick = (rows) => rows[0]) {
  const row = pick(await passMenuRows(page));
  const box = await page.locator('#board').boundingBox();
  await page.mouse.click(box.x + row.x + row.w / 2, box.y + row.y + row.h / 2);
}

module.exports = { passMenuRows, paintedPassMenuRows, clickPassRow };
