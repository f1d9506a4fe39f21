// A map's page: its picture at 1:1 from the top-left, the markers' texts on
// hover, exits that lead to their targets' pages, and the arrival ring or a
// marked marker from the address. The picture is its land's tiles cut to the
// map's rectangle, or for a map that another covers in its land, a picture
// of its own.
'use strict';

(function () {
  const mv = window.mapviewer;
  const TILE = 256;
  const number = mv.wholeNumber(document.documentElement.dataset.map || '');

  // CRS.Simple at zoom 0: one unit per CSS pixel, y upwards. A map pixel
  // (x, y) has its top-left corner at LatLng(-y, x).
  const corner = (x, y) => L.latLng(-y, x);
  const centre = (x, y) => L.latLng(-(y + 0.5), x + 0.5);

  // The map's place in its land, when the page draws it from the land's tiles.
  function tilePlace(tiles) {
    if (!tiles || typeof tiles !== 'object') return null;
    const { land, x, y, maxZoom } = tiles;
    if (!mv.isMapNumber(land) || !Number.isInteger(x) || !Number.isInteger(y) || x < 0 || y < 0) return null;
    if (!Number.isInteger(maxZoom) || maxZoom < 0 || maxZoom > 40) return null;
    return { land, x, y, maxZoom };
  }

  // CRS.Simple moved by the map's place: at zoom z, Leaflet's pixel grid is
  // the land's at 2^z, so that its tile (x, y) is the land's tile (x, y) of
  // level maxZoom + z, while a map pixel keeps its LatLng.
  const placedCrs = (place) =>
    L.extend({}, L.CRS.Simple, { transformation: new L.Transformation(1, place.x, -1, place.y) });

  // The land's tiles, each drawn on a canvas cut to the map's rectangle at
  // its zoom, so that no pixel of a neighbour shows. Zooms nearer than 1:1
  // scale the deepest tiles; zooms farther than the land's top level scale
  // its one tile.
  const MapTiles = L.GridLayer.extend({
    initialize(place, width, height, options) {
      L.GridLayer.prototype.initialize.call(this, options);
      this._mvPlace = place;
      this._mvSize = [width, height];
    },
    createTile(coords, done) {
      const place = this._mvPlace;
      const canvas = document.createElement('canvas');
      canvas.width = TILE;
      canvas.height = TILE;
      const image = new Image();
      image.onload = () => {
        const scale = 2 ** coords.z;
        const context = canvas.getContext('2d');
        context.beginPath();
        context.rect(
          place.x * scale - coords.x * TILE,
          place.y * scale - coords.y * TILE,
          this._mvSize[0] * scale,
          this._mvSize[1] * scale
        );
        context.clip();
        context.drawImage(image, 0, 0);
        done(null, canvas);
      };
      image.onerror = () => done(new Error('no tile'), canvas);
      image.src = [mv.root, 'tiles', place.land, coords.z + place.maxZoom, coords.x, coords.y].join('/') + '.png';
      return canvas;
    },
  });

  const contains = (hit, x, y) =>
    Array.isArray(hit) && x >= hit[0] && x < hit[0] + hit[2] && y >= hit[1] && y < hit[1] + hit[3];

  // The marker the viewer reports at a pixel: the last exit whose rectangle
  // holds it, else the last monster.
  function markerAt(data, x, y) {
    for (let i = data.exits.length - 1; i >= 0; --i) {
      if (contains(data.exits[i].hit, x, y)) return { subject: 'exits', marker: data.exits[i] };
    }
    for (let i = data.monsters.length - 1; i >= 0; --i) {
      if (contains(data.monsters[i].hit, x, y)) return { subject: 'monsters', marker: data.monsters[i] };
    }
    return null;
  }

  // The target's title line, then the viewer's hover lines of the exit:
  // number, item, level.
  function exitLines(exit) {
    const lines = [];
    if (typeof exit.targetLine === 'string') lines.push(exit.targetLine);
    if (Array.isArray(exit.hover) && exit.hover.length) return lines.concat(exit.hover);
    lines.push('Вход на локацию № ' + exit.target);
    if (exit.itemName) lines.push(exit.itemName);
    if (exit.levelText) lines.push(exit.levelText);
    return lines;
  }

  function tooltipContent(found) {
    if (found.subject === 'monsters') return mv.linesElement(found.marker.hover || []);
    const exit = found.marker;
    const box = mv.linesElement(exitLines(exit));
    const picture = mv.siteFileUrl(exit.itemPicture);
    if (picture) box.append(mv.el('img', { src: picture, alt: exit.itemName || '' }));
    return box;
  }

  function exitUrl(exit) {
    if (exit.targetLine === null || exit.targetLine === undefined) return null;
    if (!Number.isInteger(exit.arrivalX) || !Number.isInteger(exit.arrivalY)) return mv.mapPageUrl(exit.target);
    return mv.mapPageUrl(exit.target, 'arrival=' + exit.arrivalX + ',' + exit.arrivalY);
  }

  function show(data) {
    const container = document.getElementById('map');
    const width = data.width > 0 ? data.width : 0;
    const height = data.height > 0 ? data.height : 0;
    const fit = width && height ? Math.min(container.clientWidth / width, container.clientHeight / height) : 1;
    const minZoom = Math.min(0, Math.floor(Math.log2(Math.max(fit, 1 / 64))));
    const place = width && height ? tilePlace(data.tiles) : null;
    const map = L.map(container, {
      crs: place ? placedCrs(place) : L.CRS.Simple,
      minZoom,
      maxZoom: 4,
      zoomSnap: 1,
      attributionControl: false,
      zoomControl: false,
      // Tiles show at once, as the picture did.
      fadeAnimation: false,
    });
    // The controls stay off the picture's top-left corner, which the page shows first.
    L.control.zoom({ position: 'topright' }).addTo(map);
    const bounds = L.latLngBounds(corner(0, height), corner(width, 0));
    const picture = mv.siteFileUrl(data.picture);
    // For the browser test: whether the tiles in view are there, and how many failed.
    const tiles = place ? { layer: null, loading: true, failed: 0 } : null;
    if (place) {
      tiles.layer = new MapTiles(place, width, height, {
        minZoom,
        maxZoom: 4,
        minNativeZoom: -place.maxZoom,
        maxNativeZoom: 0,
        bounds,
        noWrap: true,
        keepBuffer: 1,
        className: 'mv-map-tiles',
      })
        .on('tileerror', () => ++tiles.failed)
        .on('loading', () => (tiles.loading = true))
        .on('load', () => (tiles.loading = false))
        .addTo(map);
    } else if (picture && width && height) L.imageOverlay(picture, bounds).addTo(map);
    else mv.showProblem('У этой карты нет картинки; её выходы работают как на картинке.');
    // The picture's top-left corner at the top-left of the map area, at 1:1.
    map.setView(L.latLng(-container.clientHeight / 2, container.clientWidth / 2), 0, { animate: false });

    const tip = L.tooltip({ direction: 'right', offset: [14, 0], className: 'mv-tip' });
    let hovered = null;
    const pixel = (latlng) => [Math.floor(latlng.lng), Math.floor(-latlng.lat)];
    map.on('mousemove', (e) => {
      const [x, y] = pixel(e.latlng);
      const found = markerAt(data, x, y);
      container.classList.toggle('mv-over-link', !!(found && found.subject === 'exits' && exitUrl(found.marker)));
      if (!found) {
        if (hovered) map.closeTooltip(tip);
        hovered = null;
        return;
      }
      if (!hovered || hovered.marker !== found.marker) tip.setContent(tooltipContent(found));
      hovered = found;
      tip.setLatLng(e.latlng);
      if (!map.hasLayer(tip)) map.openTooltip(tip);
    });
    map.on('mouseout', () => {
      hovered = null;
      container.classList.remove('mv-over-link');
      map.closeTooltip(tip);
    });
    map.on('click', (e) => {
      const [x, y] = pixel(e.latlng);
      const found = markerAt(data, x, y);
      const url = found && found.subject === 'exits' ? exitUrl(found.marker) : null;
      if (url) location.href = url;
    });

    const page = { map, data, tiles, arrival: null, marked: null, layers: [] };

    // Brings a map point into view, at 1:1 or nearer, as a scroll area
    // would: the view stays when the point is shown already, else it is
    // centred on the point as far as the picture's edges allow.
    const bringIntoView = (latlng) => {
      const zoom = Math.max(map.getZoom(), 0);
      const p = map.latLngToContainerPoint(latlng);
      const size = map.getSize();
      const margin = 8;
      const shown = p.x >= margin && p.y >= margin && p.x <= size.x - margin && p.y <= size.y - margin;
      if (zoom === map.getZoom() && shown) return;
      const scale = 2 ** zoom;
      const span = [size.x / scale, size.y / scale]; // map pixels in view
      const clamp = (v, high) => Math.max(0, Math.min(v, Math.max(0, high)));
      const left = clamp(latlng.lng - span[0] / 2, width - span[0]);
      const top = clamp(-latlng.lat - span[1] / 2, height - span[1]);
      map.setView(L.latLng(-(top + span[1] / 2), left + span[0] / 2), zoom, { animate: false });
    };

    const followHash = () => {
      for (const layer of page.layers) layer.remove();
      page.layers = [];
      page.arrival = null;
      page.marked = null;
      const parameters = mv.hashParameters();
      const arrival = (parameters.get('arrival') || '').split(',').map(mv.wholeNumber);
      if (arrival.length === 2 && arrival[0] !== null && arrival[1] !== null) {
        // The viewer's arrival ring: red rings of radius 2 to 4 about the pixel.
        const at = centre(arrival[0], arrival[1]);
        page.layers.push(
          L.circle(at, { radius: 3, color: '#ff0000', weight: 3, opacity: 1, fill: false, interactive: false, className: 'mv-arrival' }).addTo(map)
        );
        page.arrival = arrival;
        bringIntoView(at);
      }
      const marker = (parameters.get('marker') || '').split(',');
      const subject = marker[0];
      const index = mv.wholeNumber(marker[1] || '');
      const list = ['monsters', 'exits', 'hidden'].includes(subject) ? data[subject] || [] : [];
      const found = list.find((m) => m.index === index);
      if (found) {
        let layer;
        let at;
        if (Array.isArray(found.hit)) {
          const [left, top, w, h] = found.hit;
          const box = L.latLngBounds(corner(left - 2, top + h + 2), corner(left + w + 2, top - 2));
          layer = L.rectangle(box, { color: '#00b4ff', weight: 3, fill: false, interactive: false, className: 'mv-marked' });
          at = box.getCenter();
        } else {
          at = centre(found.x, found.y);
          layer = L.circle(at, { radius: 8, color: '#00b4ff', weight: 3, fill: false, interactive: false, className: 'mv-marked' });
        }
        page.layers.push(layer.addTo(map));
        page.marked = { subject, index };
        bringIntoView(at);
      }
    };
    followHash();
    window.addEventListener('hashchange', followHash);

    // For the browser test: where a map pixel's centre is on screen.
    page.screenPoint = (x, y) => {
      const p = map.latLngToContainerPoint(centre(x, y));
      const box = container.getBoundingClientRect();
      return [box.left + p.x, box.top + p.y];
    };
    window.mapviewerPage = page;
    mv.ready();
  }

  if (number === null) {
    mv.showProblem('Нет номера карты.');
    return;
  }
  mv.load('maps/' + number)
    .then((data) => {
      for (const name of ['monsters', 'exits', 'hidden']) if (!Array.isArray(data[name])) data[name] = [];
      show(data);
    })
    .catch((error) => mv.showProblem('Не удалось прочитать данные карты: ' + error.message));
})();
