// The world page: one land as a deep-zoom map of its tiles, each map outlined,
// a chooser of the lands and a link to every map.
'use strict';

(function () {
  const mv = window.mapviewer;
  const TILE = 256;

  let world = null;
  let shown = null; // {land, map, maps}

  function landLabel(land, lineOf) {
    const count = land.maps.length;
    return lineOf(land.land) + ' — ' + count + ' ' + mv.plural(count, 'карта', 'карты', 'карт');
  }

  function chosenLand() {
    const wanted = mv.wholeNumber(mv.hashParameters().get('land') || '');
    return world.lands.find((l) => l.land === wanted) || world.lands[0] || null;
  }

  // A tile is written when its square of land pixels overlaps a map's
  // rectangle; asking only for those keeps failed loads out of the console.
  function tileExists(maps, land, coords) {
    if (coords.x < 0 || coords.y < 0 || coords.z < 0 || coords.z > land.maxZoom) return false;
    const side = TILE * 2 ** (land.maxZoom - coords.z);
    const left = coords.x * side;
    const top = coords.y * side;
    if (left >= land.width || top >= land.height) return false;
    for (const m of maps) {
      if (left < m.x + m.width && m.x < left + side && top < m.y + m.height && m.y < top + side) return true;
    }
    return false;
  }

  const LandTiles = L.TileLayer.extend({
    initialize(url, options, land, maps) {
      L.TileLayer.prototype.initialize.call(this, url, options);
      this._mvLand = land;
      this._mvMaps = maps;
    },
    createTile(coords, done) {
      // coords.z is already the native level: Leaflet clamps it to maxNativeZoom.
      if (tileExists(this._mvMaps, this._mvLand, coords))
        return L.TileLayer.prototype.createTile.call(this, coords, done);
      const empty = document.createElement('div');
      setTimeout(() => done(null, empty), 0);
      return empty;
    },
  });

  function showLand(land) {
    if (shown) shown.map.remove();
    const container = document.getElementById('map');
    const scale = 2 ** land.maxZoom;
    const at = (x, y) => L.latLng(-y / scale, x / scale);
    const maps = world.maps.filter(
      (m) => m.land === land.land && Number.isInteger(m.x) && Number.isInteger(m.y) && m.width > 0 && m.height > 0
    );
    // A land of maps without readable pictures has no size and no tiles.
    const note = document.getElementById('problem');
    note.hidden = maps.length > 0;
    note.textContent = maps.length ? '' : 'У карт этой земли нет картинок.';
    const bounds = L.latLngBounds(at(0, Math.max(land.height, 1)), at(Math.max(land.width, 1), 0));
    const map = L.map(container, {
      crs: L.CRS.Simple,
      minZoom: 0,
      maxZoom: land.maxZoom + 2,
      zoomSnap: 1,
      attributionControl: false,
      preferCanvas: true,
    });
    new LandTiles(
      mv.root + '/tiles/' + land.land + '/{z}/{x}/{y}.png',
      {
        tileSize: TILE,
        minZoom: 0,
        maxZoom: land.maxZoom + 2,
        maxNativeZoom: land.maxZoom,
        noWrap: true,
        bounds,
        keepBuffer: 1,
      },
      land,
      maps
    ).addTo(map);

    // Outlines are one line of many rings on one canvas, found by one
    // handler: a land may hold thousands of maps, and a layer each would cost
    // seconds to make.
    const rings = maps.map((m) => [
      at(m.x, m.y),
      at(m.x + m.width, m.y),
      at(m.x + m.width, m.y + m.height),
      at(m.x, m.y + m.height),
      at(m.x, m.y),
    ]);
    if (rings.length)
      L.polyline(rings, { renderer: L.canvas({ padding: 0.2 }), interactive: false, color: '#ffd24a', weight: 1, className: 'mv-outlines' }).addTo(map);
    map.fitBounds(bounds);

    // The smallest outline under the pointer wins, so a map lying inside a
    // larger one can still be reached.
    const mapAt = (latlng) => {
      const x = latlng.lng * scale;
      const y = -latlng.lat * scale;
      let best = null;
      for (const m of maps) {
        if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) {
          if (!best || m.width * m.height <= best.width * best.height) best = m;
        }
      }
      return best;
    };
    const tip = L.tooltip({ direction: 'top', offset: [0, -8], className: 'mv-tip' });
    let hovered = null;
    map.on('mousemove', (e) => {
      const m = mapAt(e.latlng);
      container.classList.toggle('mv-over-link', !!m);
      if (!m) {
        if (hovered) map.closeTooltip(tip);
        hovered = null;
        return;
      }
      if (m !== hovered) tip.setContent(mv.el('div', { text: m.line }));
      hovered = m;
      tip.setLatLng(e.latlng);
      if (!map.hasLayer(tip)) map.openTooltip(tip);
    });
    map.on('mouseout', () => {
      hovered = null;
      container.classList.remove('mv-over-link');
      map.closeTooltip(tip);
    });
    map.on('click', (e) => {
      const m = mapAt(e.latlng);
      const url = m && mv.mapPageUrl(m.map);
      if (url) location.href = url;
    });

    shown = { land, map, maps, at, scale, mapAt };
    document.getElementById('land').value = String(land.land);
  }

  // Thousands of lands of one map each would make thousands of options: the
  // chooser holds the shown land until it is first used.
  function fillChooser(lineOf, land) {
    const chooser = document.getElementById('land');
    if (land) chooser.append(new Option(landLabel(land, lineOf), String(land.land)));
    const fill = () => {
      if (chooser.options.length === world.lands.length) return;
      const value = chooser.value;
      const options = document.createDocumentFragment();
      for (const l of world.lands) options.append(new Option(landLabel(l, lineOf), String(l.land)));
      chooser.replaceChildren(options);
      chooser.value = value;
    };
    for (const event of ['pointerdown', 'focus', 'keydown']) chooser.addEventListener(event, fill);
    chooser.addEventListener('change', () => {
      location.hash = 'land=' + chooser.value;
    });
    return fill;
  }

  function fillMapList() {
    const links = world.maps.filter((m) => mv.mapPageUrl(m.map));
    mv.virtualList(document.querySelector('.mv-map-list'), document.getElementById('maps'), links.length, (i) => {
      const link = document.createElement('a');
      link.href = mv.mapPageUrl(links[i].map);
      link.textContent = links[i].line;
      const item = document.createElement('li');
      item.append(link);
      return item;
    });
  }

  mv.load('world')
    .then((data) => {
      world = data;
      const lineOf = mv.lineIndex(world);
      const land = chosenLand();
      const fillLands = fillChooser(lineOf, land);
      if (land) showLand(land);
      else mv.showProblem('В мире нет ни одной земли с картинками карт.');
      fillMapList();
      window.addEventListener('hashchange', () => {
        const next = chosenLand();
        fillLands();
        if (next && (!shown || next !== shown.land)) showLand(next);
      });
      mv.ready();
    })
    .catch((error) => mv.showProblem('Не удалось прочитать данные мира: ' + error.message));

  // For the browser test: the shown land and where a land pixel is on screen.
  window.mapviewerPage = {
    shown: () => shown,
    screenPoint(x, y) {
      const p = shown.map.latLngToContainerPoint(shown.at(x, y));
      const box = shown.map.getContainer().getBoundingClientRect();
      return [box.left + p.x, box.top + p.y];
    },
  };
})();
