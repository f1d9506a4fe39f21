// The atlas: every map with its figures, sorted by any column, filtered by a
// text; a row leads to its map's page.
'use strict';

(function () {
  const mv = window.mapviewer;
  const collator = new Intl.Collator('ru');

  // Numbers numerically, texts as Russian reads them, empty cells last
  // whichever way; ties keep the atlas's own order.
  function compareCells(a, b) {
    const aEmpty = a === null || a === undefined || a === '';
    const bEmpty = b === null || b === undefined || b === '';
    if (aEmpty || bEmpty) return aEmpty === bEmpty ? 0 : aEmpty ? 1 : -1;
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

    const rows = atlas.rows.map((cells, order) => {
      const tr = document.createElement('tr');
      const url = mv.mapPageUrl(cells[0]);
      cells.forEach((cell, column) => {
        const text = cell === null || cell === undefined ? '' : String(cell);
        const td = mv.el('td', { className: typeof cell === 'number' ? 'mv-number' : '' });
        if (column === 0 && url) td.append(mv.el('a', { href: url, text }));
        else td.textContent = text;
        tr.append(td);
      });
      return { cells, order, tr, url, search: cells.map((c) => (c === null || c === undefined ? '' : String(c))).join('\t').toLowerCase() };
    });

    let sortColumn = -1;
    let descending = false;
    const render = () => {
      const words = filter.value.trim().toLowerCase();
      const shown = rows.filter((r) => !words || r.search.includes(words));
      if (sortColumn >= 0) {
        shown.sort((a, b) => {
          const c = compareCells(a.cells[sortColumn], b.cells[sortColumn]);
          const emptyA = a.cells[sortColumn] === null || a.cells[sortColumn] === '';
          const emptyB = b.cells[sortColumn] === null || b.cells[sortColumn] === '';
          // Empty cells stay last in both directions.
          const directed = descending && !emptyA && !emptyB ? -c : c;
          return directed || a.order - b.order;
        });
      }
      const fragment = document.createDocumentFragment();
      for (const r of shown) fragment.append(r.tr);
      body.replaceChildren(fragment);
      count.textContent = shown.length + ' ' + mv.plural(shown.length, 'карта', 'карты', 'карт') + ' из ' + rows.length;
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
      const row = tr && rows.find((r) => r.tr === tr);
      if (row && row.url) location.href = row.url;
    });
    filter.addEventListener('input', render);
    render();
    mv.ready();
  }

  mv.load('atlas')
    .then(build)
    .catch((error) => mv.showProblem('Не удалось прочитать атлас: ' + error.message));
})();
