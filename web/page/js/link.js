// The settings that the page's address carries, so that a link reproduces
// the run: the example (or none), the space size, the soup (density,
// region, seed), the begin time, the generation reached, the rate, the
// zoom and the view's centre. Read when the page opens, written back as the
// run changes (history.replaceState, nothing reloaded). Start reading at
// readLink.

// A positive whole number, or fallback.
function whole(text, fallback, least = 1) {
  if (text === null || !/^\d+$/.test(text)) return fallback;
  const value = Number(text);
  return value >= least ? value : fallback;
}

// "WxH" as [W, H], or fallback.
function size(text, fallback, least = 1) {
  const match = /^(\d+)x(\d+)$/.exec(text || '');
  if (!match) return fallback;
  const pair = [Number(match[1]), Number(match[2])];
  return pair[0] >= least && pair[1] >= least ? pair : fallback;
}

// The settings of an address's query; what it does not name, or names
// wrongly, takes the page's default.
export function readLink(search) {
  const q = new URLSearchParams(search);
  const density = q.has('density') ? Number(q.get('density')) : null;
  const center = /^(-?[\d.]+),(-?[\d.]+)$/.exec(q.get('center') || '');
  return {
    example: q.has('example') ? q.get('example') : 'default',
    space: size(q.get('space'), [200, 200]),
    soup: density !== null && density >= 0 && density <= 1
      ? { density, region: size(q.get('region'), [0, 0], 0), seed: q.get('seed') && /^\d+$/.test(q.get('seed')) ? q.get('seed') : '1' }
      : null,
    begin: whole(q.get('begin'), 0, 0),
    generation: q.has('generation') ? whole(q.get('generation'), null, 0) : null,
    rate: q.get('rate') === 'max' ? Infinity : whole(q.get('rate'), Infinity),
    zoom: q.has('zoom') && Number(q.get('zoom')) > 0 ? Number(q.get('zoom')) : null,
    center: center ? [Number(center[1]), Number(center[2])] : null,
  };
}

// The query for settings s (the same fields as readLink gives).
export function writeLink(s) {
  const q = new URLSearchParams();
  q.set('example', s.example || 'none');
  q.set('space', `${s.space[0]}x${s.space[1]}`);
  if (s.soup) {
    q.set('density', String(s.soup.density));
    q.set('region', `${s.soup.region[0]}x${s.soup.region[1]}`);
    q.set('seed', String(s.soup.seed));
  }
  if (s.begin) q.set('begin', String(s.begin));
  q.set('generation', String(s.generation));
  q.set('rate', s.rate === Infinity ? 'max' : String(s.rate));
  q.set('zoom', String(Number(s.zoom.toFixed(4))));
  q.set('center', `${Number(s.center[0].toFixed(2))},${Number(s.center[1].toFixed(2))}`);
  return '?' + q.toString();
}
