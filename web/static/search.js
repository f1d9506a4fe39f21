// The search of the whole world and the route between two maps. Both follow
// the command line's rules exactly (`--find ... --from`, `--route`): steps are
// counted breadth first over every exit in table order, results come nearest
// first, then by map number, then by index, unreachable ones last.
// The records come in chunks of whole maps; a query loads a chunk only when
// the next map in that order lies in it, and stops once a page is full.
'use strict';

(function () {
  const mv = window.mapviewer;
  const PAGE = 100;
  const KIND_NAMES = [
    'Эльф', 'Человек', 'Гном', 'Орк', 'Зомб', 'Скелет Лучник', 'Мыш', 'Троль', '', 'Мечник',
    'Человек охранник', 'Жук', 'Биха', 'Паладин', 'Колобок', 'Женщина', 'Бог огня', 'Немертвый',
    'Элементаль огня', 'Элементаль земли',
  ];
  const hasFigure = (kind) => kind >= 0 && kind < KIND_NAMES.length;

  // ---- The world's exits: steps and routes -------------------------------

  // routes.exits: {"<map>": [[index, x, y, target, arrivalX, arrivalY, item, levelLimit], ...]}
  function exitTable(routes) {
    const table = new Map();
    for (const [key, exits] of Object.entries(routes.exits || {})) {
      const map = Number(key);
      if (!mv.isMapNumber(map) || !Array.isArray(exits)) continue;
      table.set(
        map,
        exits.map((e) =>
          e.length >= 8
            ? { index: e[0], x: e[1], y: e[2], target: e[3], arrivalX: e[4], arrivalY: e[5], item: e[6], levelLimit: e[7] }
            : { index: e[0], x: null, y: null, target: e[1], arrivalX: e[2], arrivalY: e[3], item: e[4], levelLimit: e[5] }
        )
      );
    }
    return table;
  }

  // Whether the route options let a way through the exit.
  const passable = (exit, options) => !(options.noItems && exit.item > 0) && !(options.noLevelLimits && exit.levelLimit > 0);

  // Fewest exits from the start to every map it reaches.
  function stepsFrom(exits, from, options) {
    const steps = new Map([[from, 0]]);
    const queue = [from];
    for (let head = 0; head < queue.length; ++head) {
      const map = queue[head];
      const next = steps.get(map) + 1;
      for (const exit of exits.get(map) || []) {
        if (steps.has(exit.target) || !passable(exit, options)) continue;
        steps.set(exit.target, next);
        queue.push(exit.target);
      }
    }
    return steps;
  }

  // The route through the fewest exits; among those, the one whose exits come
  // first in their maps' tables, the first map's first. [] when from is to,
  // null when there is none.
  function findRoute(exits, from, to, options) {
    if (from === to) return [];
    const cameFrom = new Map([[from, null]]);
    const queue = [from];
    for (let head = 0; head < queue.length; ++head) {
      const map = queue[head];
      for (const exit of exits.get(map) || []) {
        if (cameFrom.has(exit.target) || !passable(exit, options)) continue;
        cameFrom.set(exit.target, { map, exit });
        queue.push(exit.target);
        if (exit.target !== to) continue;
        const route = [];
        for (let at = to; cameFrom.get(at); at = cameFrom.get(at).map) route.unshift(cameFrom.get(at));
        return route;
      }
    }
    return null;
  }

  // ---- Queries -----------------------------------------------------------

  const inRange = (value, low, high) => (low === null || value >= low) && (high === null || value <= high);

  function matcher(query) {
    if (query.subject === 'monsters') {
      const kinds = query.kinds.size || query.otherKinds ? query.kinds : null;
      return (r) =>
        (!kinds || kinds.has(r.kind) || (query.otherKinds && !hasFigure(r.kind))) &&
        inRange(r.experience, query.minExp, query.maxExp) &&
        inRange(r.hp, query.minHp, query.maxHp) &&
        (!query.guards || r.guard === 1);
    }
    if (query.subject === 'exits') {
      return (r) =>
        (query.to === null || r.target === query.to) &&
        (query.item === null || r.item === query.item) &&
        (!query.passable || (r.item <= 0 && r.level_limit <= 0)) &&
        (query.maxLevel === null || r.level_limit <= 0 || r.level_limit <= query.maxLevel);
    }
    return () => true;
  }

  class Chunks {
    constructor(subject, ranges) {
      this.subject = subject;
      this.ranges = Array.isArray(ranges) ? ranges : [];
      this.loaded = new Map(); // chunk -> Map(map -> records)
    }

    chunkOf(map) {
      let low = 0;
      let high = this.ranges.length - 1;
      while (low <= high) {
        const middle = (low + high) >> 1;
        const [first, last] = this.ranges[middle];
        if (map < first) high = middle - 1;
        else if (map > last) low = middle + 1;
        else return middle;
      }
      return -1;
    }

    async recordsOf(map) {
      const k = this.chunkOf(map);
      if (k < 0) return [];
      if (!this.loaded.has(k)) {
        const data = await mv.load('find/' + this.subject + '/' + k);
        const byMap = new Map();
        for (const r of data.records || []) {
          if (!byMap.has(r.map)) byMap.set(r.map, []);
          byMap.get(r.map).push(r);
        }
        this.loaded.set(k, byMap);
      }
      return this.loaded.get(k).get(map) || [];
    }
  }

  // The records of a query in the command line's order, a page at a time.
  class Results {
    constructor(world, exits, chunks, query) {
      this.query = query;
      this.matches = matcher(query);
      this.chunks = chunks;
      const steps = query.from === null ? null : stepsFrom(exits, query.from, query.options);
      // Monsters and hidden objects lie in the catalogue's maps; exits also
      // in the maps only exits lead to.
      const numbers = new Set(world.maps.map((m) => m.map));
      if (query.subject === 'exits') for (const n of exits.keys()) numbers.add(n);
      const far = Number.POSITIVE_INFINITY;
      this.places = [...numbers].map((map) => ({ map, steps: steps && steps.has(map) ? steps.get(map) : far }));
      this.places.sort((a, b) => a.steps - b.steps || a.map - b.map);
      this.next = 0;
      this.pending = [];
    }

    get done() {
      return this.next >= this.places.length && this.pending.length === 0;
    }

    async page() {
      while (this.pending.length < PAGE && this.next < this.places.length) {
        const place = this.places[this.next++];
        for (const r of await this.chunks.recordsOf(place.map)) {
          if (this.matches(r)) this.pending.push(Object.assign({}, r, { steps: Number.isFinite(place.steps) ? place.steps : null }));
        }
      }
      return this.pending.splice(0, PAGE);
    }
  }

  // ---- The page ----------------------------------------------------------

  const COLUMNS = {
    monsters: [
      ['kind', 'Вид'], ['hp', 'HP'], ['attack', 'Атака'], ['defence', 'Защита'], ['resist', 'Резист'],
      ['attack_range', 'Дальность атаки'], ['experience', 'Опыт'], ['guard', 'Гвард'],
    ],
    exits: [
      ['target', 'Куда'], ['arrival_x', 'Прибытие X'], ['arrival_y', 'Прибытие Y'], ['item', 'Предмет'],
      ['level_limit', 'Уровень'],
    ],
    hidden: [],
  };

  let world = null;
  let exits = null;
  let lineOf = null;
  let itemNames = new Map();
  const chunks = {};
  let results = null;
  let generation = 0;

  const form = document.getElementById('search');
  const routeForm = document.getElementById('route');
  const status = document.getElementById('status');
  const more = document.getElementById('more');
  const table = document.getElementById('results');

  // A map the command line knows: listed, with exits, or led to by an exit.
  function knownMap(n) {
    if (world.maps.some((m) => m.map === n) || exits.has(n)) return true;
    for (const list of exits.values()) if (list.some((e) => e.target === n)) return true;
    return false;
  }

  // A map from a field: its number, or a catalogue line as the list offers it.
  function mapFromField(text) {
    const t = text.trim();
    if (!t) return { map: null };
    let n = mv.wholeNumber(t);
    if (n === null) {
      const listed = world.maps.find((m) => m.line === t);
      if (listed) n = listed.map;
      else {
        const tail = /\((-?\d+)\)\s*$/.exec(t);
        if (tail) n = Number(tail[1]);
      }
    }
    if (n === null || !mv.isMapNumber(n)) return { problem: 'не номер карты: «' + t + '»' };
    if (!knownMap(n)) return { problem: 'нет карты ' + n };
    return { map: n };
  }

  function numberField(name, problems) {
    const text = form.elements[name].value.trim();
    if (!text) return null;
    const n = mv.wholeNumber(text);
    if (n === null) problems.push('«' + text + '» — не целое число');
    return n;
  }

  function readQuery() {
    const problems = [];
    const subject = form.elements.subject.value;
    const kinds = new Set();
    let otherKinds = false;
    for (const box of document.querySelectorAll('#kinds input:checked')) {
      if (box.value === 'other') otherKinds = true;
      else kinds.add(Number(box.value));
    }
    const from = mapFromField(form.elements.from.value);
    if (from.problem) problems.push('Откуда: ' + from.problem);
    let to = null;
    if (subject === 'exits' && form.elements.to.value.trim()) {
      to = mv.wholeNumber(form.elements.to.value);
      if (to === null || !mv.isMapNumber(to)) problems.push('«Ведёт на карту»: не номер карты');
    }
    const item = form.elements['item-filter'].value === '' ? null : Number(form.elements['item-filter'].value);
    const query = {
      subject,
      kinds,
      otherKinds,
      minExp: subject === 'monsters' ? numberField('min-exp', problems) : null,
      maxExp: subject === 'monsters' ? numberField('max-exp', problems) : null,
      minHp: subject === 'monsters' ? numberField('min-hp', problems) : null,
      maxHp: subject === 'monsters' ? numberField('max-hp', problems) : null,
      guards: subject === 'monsters' && form.elements.guards.checked,
      to,
      item: subject === 'exits' ? item : null,
      passable: subject === 'exits' && form.elements.passable.checked,
      maxLevel: subject === 'exits' ? numberField('max-level', problems) : null,
      from: from.map === undefined ? null : from.map,
      options: { noItems: form.elements['no-items'].checked, noLevelLimits: form.elements['no-level-limits'].checked },
    };
    if (subject !== 'monsters') query.kinds = new Set();
    return { query, problems };
  }

  function fillHead(subject) {
    const row = table.tHead.rows[0];
    const names = ['Карта', '№', 'X', 'Y', ...COLUMNS[subject].map((c) => c[1]), 'Шагов'];
    row.replaceChildren(...names.map((name) => mv.el('th', { text: name, scope: 'col' })));
  }

  function resultRow(subject, r) {
    const url = mv.mapPageUrl(r.map, 'marker=' + subject + ',' + r.index);
    const cell = (value, title) => mv.el('td', { className: 'mv-number', text: value === null ? '' : String(value), title });
    const tr = mv.el('tr', { dataset: { record: JSON.stringify(r) } });
    tr.append(mv.el('td', null, url ? mv.el('a', { href: url, text: lineOf(r.map) }) : lineOf(r.map)));
    tr.append(cell(r.index), cell(r.x), cell(r.y));
    for (const [key] of COLUMNS[subject]) {
      let title;
      if (key === 'kind') title = hasFigure(r.kind) ? KIND_NAMES[r.kind] : 'без фигуры';
      if (key === 'target') title = lineOf(r.target);
      if (key === 'item' && r.item > 0) title = itemNames.get(r.item);
      tr.append(cell(r[key], title || undefined));
    }
    tr.append(cell(r.steps));
    return tr;
  }

  // Pages being read; the browser test waits for none.
  let reading = 0;

  async function showPage(run) {
    more.hidden = true;
    status.textContent = 'ищу…';
    ++reading;
    document.body.dataset.busy = '1';
    try {
      const rows = await run.results.page();
      if (run.generation !== generation) return; // a newer search took over
      const fragment = document.createDocumentFragment();
      for (const r of rows) fragment.append(resultRow(run.results.query.subject, r));
      table.tBodies[0].append(fragment);
      run.count += rows.length;
      const found = run.count + ' ' + mv.plural(run.count, 'находка', 'находки', 'находок');
      status.textContent = run.results.done ? (run.count ? found : 'ничего не найдено') : found + ', есть ещё';
      more.hidden = run.results.done;
      document.body.dataset.searched = String(generation);
      mv.ready();
    } finally {
      if (--reading === 0) document.body.dataset.busy = '';
    }
  }

  let current = null;

  function search() {
    const { query, problems } = readQuery();
    ++generation;
    table.tBodies[0].replaceChildren();
    fillHead(query.subject);
    if (problems.length) {
      status.textContent = problems.join('; ');
      more.hidden = true;
      current = null;
      document.body.dataset.searched = String(generation);
      return;
    }
    if (!chunks[query.subject]) chunks[query.subject] = new Chunks(query.subject, (world.findChunks || {})[query.subject]);
    current = { generation, results: new Results(world, exits, chunks[query.subject], query), count: 0 };
    showPage(current).catch(failed);
  }

  function stepText(step) {
    const e = step.exit;
    let text = lineOf(step.map) + ' → ' + lineOf(e.target);
    if (e.x !== null) text += ': выход у (' + e.x + ', ' + e.y + ')';
    else text += ': выход № ' + e.index;
    if (e.item > 0) text += ', «' + (itemNames.get(e.item) || '№ ' + e.item) + '»';
    if (e.levelLimit > 0) text += ', <' + e.levelLimit + 'lvl';
    return text.replace(/[\t\r\n]/g, ' ');
  }

  function route() {
    const list = document.getElementById('route-steps');
    const routeStatus = document.getElementById('route-status');
    list.replaceChildren();
    const from = mapFromField(form.elements.from.value);
    const to = mapFromField(routeForm.elements.to.value);
    const problems = [];
    if (from.problem) problems.push('Откуда: ' + from.problem);
    else if (from.map === null) problems.push('Откуда: укажите карту');
    if (to.problem) problems.push('Куда: ' + to.problem);
    else if (to.map === null) problems.push('Куда: укажите карту');
    if (problems.length) {
      routeStatus.textContent = problems.join('; ');
    } else {
      const options = { noItems: form.elements['no-items'].checked, noLevelLimits: form.elements['no-level-limits'].checked };
      const steps = findRoute(exits, from.map, to.map, options);
      if (steps === null) routeStatus.textContent = 'пути нет';
      else if (!steps.length) routeStatus.textContent = 'это одна и та же карта';
      else routeStatus.textContent = steps.length + ' ' + mv.plural(steps.length, 'переход', 'перехода', 'переходов');
      for (const step of steps || []) {
        const e = step.exit;
        const record = {
          map: step.map, exit: e.index, x: e.x, y: e.y, target: e.target, arrival_x: e.arrivalX, arrival_y: e.arrivalY,
          item: e.item, item_name: e.item > 0 ? itemNames.get(e.item) || '' : '', level_limit: e.levelLimit,
        };
        const url = mv.mapPageUrl(step.map, 'marker=exits,' + e.index);
        list.append(mv.el('li', { dataset: { step: JSON.stringify(record) } }, url ? mv.el('a', { href: url, text: stepText(step) }) : stepText(step)));
      }
    }
    document.body.dataset.routed = String(Number(document.body.dataset.routed || 0) + 1);
  }

  function failed(error) {
    mv.showProblem('Не удалось прочитать данные поиска: ' + error.message);
  }

  function showSubjectFilters() {
    const subject = form.elements.subject.value;
    document.getElementById('monster-filters').hidden = subject !== 'monsters';
    document.getElementById('exit-filters').hidden = subject !== 'exits';
  }

  function fillControls() {
    const kinds = document.getElementById('kinds');
    KIND_NAMES.forEach((name, kind) => {
      const box = mv.el('input', { type: 'checkbox', name: 'kind', value: String(kind) });
      kinds.append(mv.el('label', null, box, ' ' + (name || 'вид ' + kind)));
    });
    kinds.append(mv.el('label', null, mv.el('input', { type: 'checkbox', name: 'kind', value: 'other' }), ' без фигуры'));

    const items = form.elements['item-filter'];
    const sorted = [...itemNames.entries()].sort((a, b) => a[0] - b[0]);
    for (const [id, name] of sorted) items.append(mv.el('option', { value: String(id), text: (name || 'предмет') + ' (№ ' + id + ')' }));

    // The list of maps for "Откуда" and "Куда" is made when one of them is
    // first used: thousands of options cost a page's first moments.
    const fillLines = () => {
      const lines = document.getElementById('map-lines');
      if (lines.options.length) return;
      const options = document.createDocumentFragment();
      for (const m of world.maps) {
        const option = document.createElement('option');
        option.value = String(m.map);
        option.label = m.line;
        options.append(option);
      }
      lines.append(options);
    };
    form.elements.from.addEventListener('focus', fillLines);
    routeForm.elements.to.addEventListener('focus', fillLines);
  }

  Promise.all([mv.load('world'), mv.load('routes')])
    .then(([worldData, routes]) => {
      world = worldData;
      exits = exitTable(routes);
      lineOf = mv.lineIndex(world);
      for (const [id, item] of Object.entries(world.items || {})) itemNames.set(Number(id), item && item.name ? String(item.name) : '');
      fillControls();
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        search();
      });
      form.addEventListener('change', (e) => {
        if (e.target.name === 'subject') showSubjectFilters();
        search();
        // The start and the options are the route's too.
        if (routeForm.elements.to.value.trim()) route();
      });
      routeForm.addEventListener('submit', (e) => {
        e.preventDefault();
        route();
      });
      more.addEventListener('click', () => {
        if (current) showPage(current).catch(failed);
      });
      showSubjectFilters();
      search();
    })
    .catch(failed);

  // For the browser test: the route and steps as the page computes them.
  window.mapviewerSearch = { stepsFrom, findRoute, passable };
})();
