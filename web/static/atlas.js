// The atlas: every map with its figures, sorted by any column, filtered by a
// text; a row leads to its map's page. A world may have ten thousand maps:
// only the rows in sight (and a margin) are in the page, between two spacers
// as tall as the rows left out, so that the scroll bar is the whole table's.
'use strict';

(function () {
  const mv = window.mapviewer;
  const collator = new Intl.Collator('ru');
  const MARGIN = 30; // rows made above and below the window

  const isEmpty = (v) => v === null || v === undefined || v === '';

  // Numbers numerically, texts as Russian reads them; numbers before texts.
  function compareCells(a, b) {
    if (typeof a === 'number' && typeof b === 'number') return a - b;
    if (typeof a === 'number') return -1;
    if (typeof b === 'number') return 1;
    return collator.compare(String(a), String(b));
  }

  function build(atlas) {
    const table = document.getElementById('atlas');
    const headRow = table.tHead.rows[0];
    const body = table.tBodies[0];
    const filter = document.getElementById('filter');
    const count = document.getElementById('count');

    const rows = atlas.rows.map((cells, order) => ({
      cells,
      order,
      tr: null,
      url: mv.mapPageUrl(cells[0]),
      search: cells.map((c) => (isEmpty(c) ? '' : String(c))).join('\t').toLowerCase(),
    }));

    const rowOf = (r) => {
      if (r.tr) return r.tr;
      const tr = document.createElement('tr');
      r.cells.forEach((cell, column) => {
        const text = isEmpty(cell) ? '' : String(cell);
        const td = document.createElement('td');
        if (typeof cell === 'number') td.className = 'mv-number';
        if (column === 0 && r.url) td.append(mv.el('a', { href: r.url, text }));
        else td.textContent = text;
        tr.append(td);
      });
      tr.dataset.order = String(r.order);
      r.tr = tr;
      return tr;
    };

    // Columns as wide as their longest texts, the same in every row.
    const widths = atlas.columns.map((name, column) => {
      let longest = String(name).length + 2;
      for (const r of rows) longest = Math.max(longest, isEmpty(r.cells[column]) ? 0 : String(r.cells[column]).length);
      return 'minmax(3ch, ' + Math.min(longest + 2, 48) + 'ch)';
    });
    table.style.setProperty('--mv-columns', widths.join(' '));

    const above = mv.el('tr', { className: 'mv-spacer' });
    const below = mv.el('tr', { className: 'mv-spacer' });
    let shown = [];
    let rowHeight = 0;
    let painted = null;

    // Puts the rows in sight into the table.
    const paint = () => {
      if (!rowHeight && shown.length) {
        body.replaceChildren(rowOf(shown[0]));
        rowHeight = body.firstChild.getBoundingClientRect().height || 24;
      }
      const offset = -body.getBoundingClientRect().top;
      const first = Math.max(0, Math.floor(offset / (rowHeight || 24)) - MARGIN);
      const last = Math.min(shown.length, first + Math.ceil(window.innerHeight / (rowHeight || 24)) + 2 * MARGIN);
      if (painted && painted.shown === shown && painted.first === first && painted.last === last) return;
      above.style.height = first * rowHeight + 'px';
      below.style.height = (shown.length - last) * rowHeight + 'px';
      body.replaceChildren(above, ...shown.slice(first, last).map(rowOf), below);
      painted = { shown, first, last };
    };
    let paintRequested = false;
    const requestPaint = () => {
      if (paintRequested) return;
      paintRequested = true;
      requestAnimationFrame(() => {
        paintRequested = false;
        paint();
      });
    };
    window.addEventListener('scroll', requestPaint, { passive: true });
    window.addEventListener('resize', requestPaint);

    let sortColumn = -1;
    let descending = false;
    const render = () => {
      const words = filter.value.trim().toLowerCase();
      shown = rows.filter((r) => !words || r.search.includes(words));
      if (sortColumn >= 0) {
        shown.sort((a, b) => {
          const x = a.cells[sortColumn];
          const y = b.cells[sortColumn];
          // Empty cells stay last whichever way; ties keep the atlas's order.
          if (isEmpty(x) || isEmpty(y)) return (isEmpty(x) - isEmpty(y)) || a.order - b.order;
          return (descending ? -compareCells(x, y) : compareCells(x, y)) || a.order - b.order;
        });
      }
      count.textContent = shown.length + ' ' + mv.plural(shown.length, 'карта', 'карты', 'карт') + ' из ' + rows.length;
      paint();
    };

    atlas.columns.forEach((name, column) => {
      const th = mv.el('th', { text: name, scope: 'col', tabIndex: 0 });
      const sortBy = () => {
        descending = sortColumn === column ? !descending : false;
        sortColumn = column;
        for (const other of headRow.cells) other.removeAttribute('aria-sort');
        th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
        render();
      };
      th.addEventListener('click', sortBy);
      th.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          sortBy();
        }
      });
      headRow.append(th);
    });
    body.addEventListener('click', (e) => {
      if (e.target.closest('a')) return;
      const tr = e.target.closest('tr');
      const row = tr && tr.dataset.order !== undefined ? rows[Number(tr.dataset.order)] : null;
      if (row && row.url) location.href = row.url;
    });
    filter.addEventListener('input', render);
    render();

    // For the browser test: the maps in the order shown, in sight or not.
    window.mapviewerPage = { order: () => shown.map((r) => r.cells[0]) };
    mv.ready();
  }

  mv.load('atlas')
    .then(build)
    .catch((error) => mv.showProblem('Не удалось прочитать атлас: ' + error.message));
})();
