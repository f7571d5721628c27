// The page's start: finds its elements, makes the App, binds the input,
// exposes window.kessarin and loads the run that the address describes
// (link.js), the default example when it describes none.
import { App } from './app.js';
import { bindInput, showRate } from './input.js';
import { makeApi } from './api.js';
import { readLink } from './link.js';
import { EXAMPLES } from './examples.js';

const ui = {};
for (const element of document.querySelectorAll('[id]')) ui[element.id] = element;
for (const [name, example] of Object.entries(EXAMPLES).reverse()) {
  const option = new Option(example.title, name);
  ui.example.insertBefore(option, ui.example.firstChild);
}

const app = new App(ui);
bindInput(app);

// The run of the address: example, space, soup, begin, generation, then
// the view and the rate. A link that cannot be followed shows why and
// falls back to the default example.
async function start() {
  const link = readLink(location.search);
  app.setRate(link.rate);
  showRate(app);
  try {
    await app.loadExample(link.example, { space: link.space, begin: link.begin, soup: link.soup });
  } catch (error) {
    app.showError(error.message);
    await app.loadExample('default', { space: [200, 200], begin: 0 });
  }
  if (link.generation !== null && link.generation > app.summary.generation) {
    await app.step(link.generation - app.summary.generation);
  }
  if (link.zoom) app.view.setScale(link.zoom);
  if (link.center) [app.view.centerX, app.view.centerY] = link.center;
  app.markDirty();
}

const ready = start();
window.kessarin = makeApi(app, ready.then(() => undefined));
ready.catch((error) => app.showError(error.message));
