// What every page of the site shares: the data loader and the helpers that
// put the game's texts into the page. Texts from the data only ever reach the
// page as textContent (or as attribute values set through the DOM), so a
// title such as "<img src=x onerror=alert(1)>" shows as those characters.
'use strict';

(function () {
  const root = document.documentElement.dataset.root || '.';

  // Data files are scripts that call mapviewerData(key, value): a page
  // opened from file:// may not fetch, but it may load its own scripts.
  const entries = new Map();

  function entry(key) {
    let e = entries.get(key);
    if (!e) {
      e = { requested: false, done: false };
      e.promise = new Promise((resolve, reject) => {
        e.resolve = resolve;
        e.reject = reject;
      });
      entries.set(key, e);
    }
    return e;
  }

  window.mapviewerData = function (key, value) {
    const e = entry(String(key));
    if (e.done) return;
    e.done = true;
    e.resolve(value);
  };

  function load(key) {
    const e = entry(key);
    if (!e.requested) {
      e.requested = true;
      const script = document.createElement('script');
      script.src = root + '/data/' + key.split('/').map(encodeURIComponent).join('/') + '.js';
      script.onerror = () => {
        e.done = true;
        e.reject(new Error('no data file ' + key));
      };
      script.onload = () => {
        script.remove();
        if (!e.done) {
          e.done = true;
          e.reject(new Error('data file ' + key + ' gave no data'));
        }
      };
      document.head.appendChild(script);
    }
    return e.promise;
  }

  // el('a', {href: 'x', text: title, className: 'c'}, child, ...): every
  // property is set on the element, never parsed as markup.
  function el(tag, props, ...children) {
    const node = document.createElement(tag);
    if (props) {
      for (const [name, value] of Object.entries(props)) {
        if (value === undefined || value === null) continue;
        if (name === 'text') node.textContent = String(value);
        else if (name === 'dataset') Object.assign(node.dataset, value);
        else node[name] = value;
      }
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(typeof child === 'string' || typeof child === 'number' ? String(child) : child);
    }
    return node;
  }

  // One block per line, for tooltips.
  function linesElement(lines, className) {
    const box = el('div', { className: className || 'mv-lines' });
    for (const line of lines) box.append(el('div', { text: line }));
    return box;
  }

  function isMapNumber(n) {
    return Number.isInteger(n) && n >= -32768 && n <= 32767;
  }

  // Links are built from numbers only; anything else in the data gives none.
  function mapPageUrl(n, hash) {
    if (!isMapNumber(n)) return null;
    return root + '/maps/' + n + '.html' + (hash ? '#' + hash : '');
  }

  // A path the data gives for a picture: only the site's own files under
  // pictures/ and items/ are taken.
  function siteFileUrl(path) {
    if (typeof path !== 'string' || !/^(pictures|items)\/-?\d+(-plain)?\.png$/.test(path)) return null;
    return root + '/' + path;
  }

  // "#land=3&x=1" -> Map {land: "3", x: "1"}
  function hashParameters() {
    const parameters = new Map();
    const hash = location.hash.replace(/^#/, '');
    if (!hash) return parameters;
    for (const part of hash.split('&')) {
      const equals = part.indexOf('=');
      const name = equals < 0 ? part : part.slice(0, equals);
      const value = equals < 0 ? '' : part.slice(equals + 1);
      try {
        parameters.set(decodeURIComponent(name), decodeURIComponent(value));
      } catch (e) {
        // A damaged escape leaves that parameter out.
      }
    }
    return parameters;
  }

  // Whole numbers as the command line takes them: an optional sign and digits.
  function wholeNumber(text) {
    const t = String(text).trim();
    if (!/^[+-]?\d+$/.test(t)) return null;
    const n = Number(t);
    return Number.isSafeInteger(n) ? n : null;
  }

  // Russian plural forms: plural(5, 'карта', 'карты', 'карт') -> 'карт'.
  function plural(n, one, few, many) {
    const tens = Math.abs(n) % 100;
    const units = tens % 10;
    if (tens >= 11 && tens <= 14) return many;
    if (units === 1) return one;
    if (units >= 2 && units <= 4) return few;
    return many;
  }

  function showProblem(text) {
    const box = document.getElementById('problem');
    if (!box) return;
    box.textContent = text;
    box.hidden = false;
  }

  // The catalogue line of a map, "(7)" for a number the catalogue does not list.
  function lineIndex(world) {
    const lines = new Map();
    // The first catalogue line of a number names it, as in the viewer.
    for (const m of world.maps) if (!lines.has(m.map)) lines.set(m.map, m.line);
    return (n) => (lines.has(n) ? lines.get(n) : '(' + n + ')');
  }

  // Marks the page as usable, with the time it took since navigation began
  // (the browser test waits for it; timing runs read it).
  // The mark waits for the frame after, so that the time includes the layout
  // and painting of what the page built.
  function ready() {
    if (document.body.dataset.ready) return;
    document.body.dataset.ready = 'pending';
    requestAnimationFrame(() =>
      setTimeout(() => {
        document.body.dataset.readyAt = String(Math.round(performance.now()));
        document.body.dataset.ready = '1';
      }, 0)
    );
  }

  // A long list of which only the items in sight of its scrolling box are in
  // the page, between two spacers as tall as the items left out. make(i)
  // builds item i (an element whose height is the first one's).
  function virtualList(box, list, count, make) {
    const MARGIN = 30;
    const above = document.createElement('li');
    const below = document.createElement('li');
    above.className = below.className = 'mv-spacer';
    const made = new Map();
    let height = 0;
    let painted = '';
    const itemOf = (i) => {
      if (!made.has(i)) made.set(i, make(i));
      return made.get(i);
    };
    const paint = () => {
      if (!count) return;
      if (!height) {
        list.replaceChildren(itemOf(0));
        height = list.firstChild.getBoundingClientRect().height || 20;
      }
      const offset = box.scrollTop - list.offsetTop;
      const first = Math.max(0, Math.floor(offset / height) - MARGIN);
      const last = Math.min(count, first + Math.ceil(box.clientHeight / height) + 2 * MARGIN);
      if (painted === first + ':' + last) return;
      painted = first + ':' + last;
      above.style.height = first * height + 'px';
      below.style.height = (count - last) * height + 'px';
      const items = [above];
      for (let i = first; i < last; ++i) items.push(itemOf(i));
      items.push(below);
      list.replaceChildren(...items);
    };
    let requested = false;
    const request = () => {
      if (requested) return;
      requested = true;
      requestAnimationFrame(() => {
        requested = false;
        paint();
      });
    };
    box.addEventListener('scroll', request, { passive: true });
    window.addEventListener('resize', request);
    paint();
  }

  window.mapviewer = {
    root,
    load,
    el,
    linesElement,
    isMapNumber,
    mapPageUrl,
    siteFileUrl,
    hashParameters,
    wholeNumber,
    plural,
    showProblem,
    lineIndex,
    ready,
    virtualList,
  };
})();
