#!/usr/bin/env python3
"""Writes a site folder as the site writer lays it out, from a made-up world,
without the writer: for working on the pages, and for timing them on a world
of any size (--maps N).

    fake_site.py OUT_DIR [--maps N] [--monsters M] [--one-land]

The pages come from web/ beside this repository's tests/, Leaflet from
Debian's libjs-leaflet. Tiles are flat colours: the pages only place them.
No map covers another, so every map's page shows its land's tiles.
"""

import argparse
import json
import pathlib
import shutil
import struct
import zlib

REPO = pathlib.Path(__file__).resolve().parents[2]
LEAFLET = pathlib.Path('/usr/share/javascript/leaflet')
TILE = 256


def png(width, height, rgba):
    """A PNG of one colour."""
    row = b'\0' + bytes(rgba) * width
    raw = zlib.compress(row * height, 9)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', raw) + chunk(b'IEND', b'')


def data_file(path, key, value):
    path.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(value, ensure_ascii=False, sort_keys=True, separators=(',', ':'))
    path.write_text('mapviewerData(%s, %s);\n' % (json.dumps(key), text), encoding='utf-8')


def escape(text):
    return (text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')
            .replace('"', '&quot;').replace("'", '&#39;'))


def page(template, root, title=None, number=None):
    text = (REPO / 'web' / template).read_text(encoding='utf-8')
    text = text.replace('{{root}}', escape(root))
    if title is not None:
        text = text.replace('{{title}}', escape(title)).replace('{{map}}', escape(str(number)))
    return text


def monster_lines(m):
    return ['X,Y %d,%d' % (m['x'], m['y']), 'HP %d' % m['hp'], 'Атака %d' % m['attack'],
            'Защита %d' % m['defence'], 'Резист %d' % m['resist'],
            'Дальность атаки %d' % m['attack_range'], 'Опыт %d' % m['experience'], 'RAR Item 0',
            'Гвард %d' % m['guard']]


def make_world(count, monsters_per_map, one_land=False):
    """Maps 1..count: a land of a grid of maps joined at their edges, the rest
    lands of their own; map 2 has a hostile title; exit targets include an
    unlisted map 30000. With one_land, every map lies in the grid."""
    side = max(2, int(count ** 0.5 * 0.45)) if not one_land else max(2, int((count - 1) ** 0.5) + 1)
    grid = min(count, side * side)
    maps = []
    for n in range(1, count + 1):
        title = 'Карта %d' % n
        if n == 2:
            title = '<img src=x onerror=alert(1)>'
        if n == 3:
            title = 'Ёлки & "палки"'
        w, h = (200, 150) if n <= grid else (120 + n % 5 * 20, 90 + n % 3 * 20)
        maps.append({'map': n, 'title': title, 'line': '%s(%d)' % (title, n), 'width': w, 'height': h})
    # The grid land.
    for i, m in enumerate(maps[:grid]):
        m['land'] = 1
        m['x'] = (i % side) * 200
        m['y'] = (i // side) * 150
    for m in maps[grid:]:
        m['land'] = m['map']
        m['x'] = 0
        m['y'] = 0
    if count >= 7:
        # A map without a readable picture.
        m = maps[6]
        m.update({'land': None, 'x': None, 'y': None, 'width': None, 'height': None})
    exits = {}
    for m in maps:
        n = m['map']
        out = []
        targets = [n % count + 1, (n * 7) % count + 1]
        if n == 1:
            targets.append(30000)
        for k, t in enumerate(targets):
            item = 3 if (n + k) % 4 == 0 else 0
            level = 20 if (n + k) % 5 == 0 else 0
            out.append({'index': k + 1, 'x': 30 + 40 * k, 'y': 40, 'target': t, 'arrivalX': 50 + k, 'arrivalY': 60,
                        'item': item, 'levelLimit': level})
        exits[n] = out
    exits[30000] = [{'index': 1, 'x': 10, 'y': 10, 'target': 1, 'arrivalX': 5, 'arrivalY': 6, 'item': 0,
                     'levelLimit': 0}]
    monsters = {}
    for m in maps:
        n = m['map']
        monsters[n] = [{'index': i + 1, 'x': 20 + (i * 37) % 150, 'y': 70 + (i * 23) % 60, 'kind': (n + i) % 22,
                        'hp': 10 + (n * 13 + i * 7) % 90, 'attack': 3, 'defence': 2, 'resist': 1,
                        'attack_range': 1, 'experience': (n + i * 11) % 50, 'guard': 1 if i % 3 == 0 else 0}
                       for i in range(monsters_per_map)]
    return maps, exits, monsters


def write_site(out, count, monsters_per_map, one_land=False):
    out = pathlib.Path(out)
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    maps, exits, monsters = make_world(count, monsters_per_map, one_land)
    line_of = {m['map']: m['line'] for m in maps}
    items = {'3': {'name': 'Ключ <b>от</b> ворот', 'picture': 'items/3.png'}}

    for name in ('index.html', 'atlas.html', 'search.html'):
        (out / name).write_text(page(name, '.'), encoding='utf-8')
    shutil.copytree(REPO / 'web' / 'static', out / 'static')
    leaflet = out / 'static' / 'leaflet'
    leaflet.mkdir()
    for name in ('leaflet.js', 'leaflet.css'):
        shutil.copy(LEAFLET / name, leaflet / name)
    shutil.copytree(LEAFLET / 'images', leaflet / 'images')
    (out / 'items').mkdir()
    (out / 'items' / '3.png').write_bytes(png(24, 24, (200, 160, 40, 255)))

    # Lands: the grid first, then the others by number.
    lands = {}
    for m in maps:
        if m['land'] is not None:
            lands.setdefault(m['land'], []).append(m)
    land_list = []
    zoom_of = {}
    for number, members in sorted(lands.items(), key=lambda kv: (-len(kv[1]), kv[0])):
        width = max(m['x'] + m['width'] for m in members)
        height = max(m['y'] + m['height'] for m in members)
        zoom = 0
        while max(width, height) > TILE << zoom:
            zoom += 1
        land_list.append({'land': number, 'width': width, 'height': height, 'maxZoom': zoom,
                          'maps': [m['map'] for m in members]})
        zoom_of[number] = zoom
        tile = png(TILE, TILE, (90, 140, 90, 255))
        for z in range(zoom + 1):
            side = TILE << (zoom - z)
            for tx in range((width + side - 1) // side):
                for ty in range((height + side - 1) // side):
                    left, top = tx * side, ty * side
                    if any(left < m['x'] + m['width'] and m['x'] < left + side and
                           top < m['y'] + m['height'] and m['y'] < top + side for m in members):
                        path = out / 'tiles' / str(number) / str(z) / str(tx) / ('%d.png' % ty)
                        path.parent.mkdir(parents=True, exist_ok=True)
                        path.write_bytes(tile)

    def exit_record(e):
        item = e['item']
        return {'index': e['index'], 'x': e['x'], 'y': e['y'], 'target': e['target'],
                'targetLine': line_of.get(e['target'], '(%d)' % e['target']),
                'arrivalX': e['arrivalX'], 'arrivalY': e['arrivalY'], 'item': item,
                'itemName': items[str(item)]['name'] if item > 0 else None,
                'itemPicture': items[str(item)]['picture'] if item > 0 else None,
                'levelLimit': e['levelLimit'],
                'levelText': ('Ограничение по уровню!!! <%dlvl' % e['levelLimit']) if e['levelLimit'] > 0
                else 'По уровню нет ограничений',
                'hover': [line_of.get(e['target'], '(%d)' % e['target']), 'Вход на локацию № %d' % e['target']] +
                ([items[str(item)]['name']] if item > 0 else []) +
                [('Ограничение по уровню!!! <%dlvl' % e['levelLimit']) if e['levelLimit'] > 0
                 else 'По уровню нет ограничений'],
                'hit': [e['x'] - 4, e['y'] - 4, 9, 9]}

    for n in sorted(set(line_of) | set(exits)):
        m = next((m for m in maps if m['map'] == n), None)
        record = {'map': n, 'width': m['width'] if m else None, 'height': m['height'] if m else None,
                  # No map of the made-up world covers another: each is drawn from its land's tiles.
                  'picture': None,
                  'tiles': {'land': m['land'], 'x': m['x'], 'y': m['y'], 'maxZoom': zoom_of[m['land']]}
                  if m and m['width'] else None,
                  'monsters': [{'index': x['index'], 'x': x['x'], 'y': x['y'], 'kind': x['kind'],
                                'guard': x['guard'], 'hover': monster_lines(x),
                                'hit': [x['x'] - 8, x['y'] - 16, 16, 17]} for x in monsters.get(n, [])],
                  'exits': [exit_record(e) for e in exits.get(n, [])],
                  'hidden': [{'index': 1, 'x': 15, 'y': 15}] if m else []}
        data_file(out / 'data' / 'maps' / ('%d.js' % n), 'maps/%d' % n, record)
        title = line_of.get(n, '(%d)' % n)
        (out / 'maps').mkdir(exist_ok=True)
        (out / 'maps' / ('%d.html' % n)).write_text(page('map.html', '..', title, n), encoding='utf-8')

    # --find records in chunks of whole maps.
    find_chunks = {}
    for subject in ('monsters', 'exits', 'hidden'):
        records = []
        for n in sorted(set(line_of) | (set(exits) if subject == 'exits' else set())):
            if subject == 'monsters':
                records += [dict({k: v for k, v in x.items() if k != 'index'}, map=n, index=x['index'])
                            for x in monsters.get(n, [])]
            elif subject == 'exits':
                records += [{'map': n, 'index': e['index'], 'x': e['x'], 'y': e['y'], 'target': e['target'],
                             'arrival_x': e['arrivalX'], 'arrival_y': e['arrivalY'], 'item': e['item'],
                             'level_limit': e['levelLimit']} for e in exits.get(n, [])]
            elif n in line_of and next(m for m in maps if m['map'] == n)['width']:
                records.append({'map': n, 'index': 1, 'x': 15, 'y': 15})
        chunks, chunk = [], []
        for r in records:
            if len(chunk) >= 2000 and chunk[-1]['map'] != r['map']:
                chunks.append(chunk)
                chunk = []
            chunk.append(r)
        if chunk:
            chunks.append(chunk)
        find_chunks[subject] = [[c[0]['map'], c[-1]['map']] for c in chunks]
        for k, c in enumerate(chunks):
            data_file(out / 'data' / 'find' / subject / ('%d.js' % k), 'find/%s/%d' % (subject, k), {'records': c})

    data_file(out / 'data' / 'world.js', 'world', {
        'items': items, 'lands': land_list, 'findChunks': find_chunks,
        'maps': [{k: m[k] for k in ('map', 'title', 'line', 'land', 'x', 'y', 'width', 'height')} for m in maps]})
    data_file(out / 'data' / 'routes.js', 'routes', {'exits': {str(n): [
        [e['index'], e['x'], e['y'], e['target'], e['arrivalX'], e['arrivalY'], e['item'], e['levelLimit']]
        for e in exits[n]] for n in sorted(exits)}})
    columns = ['Номер', 'Название', 'Ширина', 'Высота', 'Монстры', 'Опыт']
    rows = [[m['map'], m['title'], m['width'], m['height'], len(monsters[m['map']]),
             sum(x['experience'] for x in monsters[m['map']])] for m in maps]
    data_file(out / 'data' / 'atlas.js', 'atlas', {'columns': columns, 'rows': rows})


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('out')
    parser.add_argument('--maps', type=int, default=12)
    parser.add_argument('--monsters', type=int, default=6)
    parser.add_argument('--one-land', action='store_true', help='every map in one land')
    arguments = parser.parse_args()
    write_site(arguments.out, arguments.maps, arguments.monsters, arguments.one_land)


if __name__ == '__main__':
    main()
