// The README's screenshots of the viewer page: the gallery of a folder, and one picture in
// the viewer with its details. Usage: node web/tools/screenshots.mjs FOLDER VIEWED_NAME OUTPUT_DIR
import { readdirSync } from 'node:fs';
import { join } from 'node:path';

import { launch, serve } from '../test/browser_support.js';

const [folder, viewed, output] = process.argv.slice(2);
const server = await serve();
const browser = await launch();
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
await page.goto(server.url);
await page.uncheck('#autoplay');
await page.setInputFiles('#pick-files', readdirSync(folder).sort().map((name) => join(folder, name)));
await page.waitForFunction(() => document.querySelector('#gallery').dataset.pending === '0');
await page.screenshot({ path: join(output, 'web-gallery.png') });
await page.click(`.card:has(.name:text-is("${viewed}"))`);
await page.waitForFunction(() => document.querySelector('#viewer').dataset.state === 'shown');
await page.screenshot({ path: join(output, 'web-viewer.png') });
await browser.close();
await server.close();
