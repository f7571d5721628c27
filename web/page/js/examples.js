// The bundled examples (examples/ of the repository, copied into the site
// by make web): their rule file and image files, fetched from the site.
export const EXAMPLES = {
  default: { title: 'Tracks and vines (default)', rule: 'rulekess', images: ['13-2.img'] },
  fountains: { title: 'Fountains', rule: 'fountains/rules', images: ['fountains/pattern.img'] },
  parity: { title: 'Parity', rule: 'parity/rules', images: ['parity/pattern.img'] },
};
export const DEFAULT_RULE = 'rulekess';

// Fetches examples/name as {name, text}: name as the programs would be
// given it, relative to examples/.
export async function fetchExampleFile(name) {
  const response = await fetch(new URL(`../examples/${name}`, import.meta.url));
  if (!response.ok) throw new Error(`The example file "${name}" cannot be had (${response.status}).\n`);
  return { name, text: await response.text() };
}
