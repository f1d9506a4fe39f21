#!/usr/bin/env python3
"""The website in headless Chromium.

Writes the sample world (worldgen) with maps of markup titles and crowded
maps added (site_extra_maps), makes its site with `mapviewer --site`, opens the pages
from file:// through Selenium and checks them against the command line
(`--find --json`, `--route --json`) and the site's own data. Every page is
checked for console errors and for requests that leave the site's folder.
Screenshots of the pages are kept under ARTIFACTS/screenshots.

    browser_test.py --mapviewer P --worldgen P --extra-maps P --artifacts DIR

Exits 77 (skipped) when Chromium, chromedriver or Selenium is missing.
"""

import argparse
import base64
import json
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
import zlib

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None

CHROMIUM = pathlib.Path('/usr/bin/chromium')
CHROMEDRIVER = pathlib.Path('/usr/bin/chromedriver')
HOSTILE = '<img src=x onerror=alert(1)>'
QUOTED = '"&\'<b>ж</b>'

ARGS = None


def read_data(site, key):
    """The value a data file hands to mapviewerData."""
    text = (site / 'data' / (key + '.js')).read_text(encoding='utf-8')
    prefix = 'mapviewerData(%s,' % json.dumps(key)
    assert text.startswith(prefix), text[:80]
    body = text[len(prefix):].rstrip()
    assert body.endswith(');'), body[-20:]
    return json.loads(body[:-2])


def png_pixels(data):
    """(width, height, RGBA bytes) of an 8-bit PNG, RGB or RGBA, without interlace."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat = 8, []
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
    assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
    step = 3 if colour == 2 else 4
    stride = width * step
    raw = zlib.decompress(b''.join(idat))
    prev = bytearray(stride)
    out = bytearray()
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind != 0:
            for i in range(stride):
                a = line[i - step] if i >= step else 0
                b = prev[i]
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                else:
                    c = prev[i - step] if i >= step else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if step == 3:
            rgba = bytearray(width * 4)
            rgba[0::4], rgba[1::4], rgba[2::4] = line[0::3], line[1::3], line[2::3]
            rgba[3::4] = b'\xff' * width
            line = rgba
        out += line
    return width, height, bytes(out)


def monster_lines_from_record(r):
    """The viewer's hover lines of a monster, but for RAR Item, which --find does not print."""
    return ['X,Y %d,%d' % (r['x'], r['y']), 'HP %d' % r['hp'], 'Атака %d' % r['attack'],
            'Защита %d' % r['defence'], 'Резист %d' % r['resist'], 'Дальность атаки %d' % r['attack_range'],
            'Опыт %d' % r['experience'], None, 'Гвард %d' % r['guard']]


def contains(hit, x, y):
    return hit[0] <= x < hit[0] + hit[2] and hit[1] <= y < hit[1] + hit[3]


def topmost(data, x, y):
    """The marker the page reports at a pixel: the last exit, else the last monster."""
    for subject in ('exits', 'monsters'):
        for marker in reversed(data[subject]):
            if contains(marker['hit'], x, y):
                return subject, marker
    return None


def pixel_of(data, subject, marker):
    """A pixel of the marker's rectangle where it is the one reported, or None."""
    left, top, width, height = marker['hit']
    for y in range(top, top + height):
        for x in range(left, left + width):
            if 0 <= x < data['width'] and 0 <= y < data['height']:
                found = topmost(data, x, y)
                if found and found[1] is marker:
                    return x, y
    return None


class Site(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        artifacts = pathlib.Path(ARGS.artifacts)
        shutil.rmtree(artifacts, ignore_errors=True)
        artifacts.mkdir(parents=True)
        cls.shots = artifacts / 'screenshots'
        cls.shots.mkdir()
        world = artifacts / 'world'
        subprocess.run([ARGS.worldgen, str(world)], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([ARGS.extra_maps, str(world)], check=True)
        cls.maps = world / 'maps'
        cls.site = artifacts / 'site'
        subprocess.run([ARGS.mapviewer, str(cls.maps), '--site', str(cls.site)], check=True,
                       stdout=subprocess.DEVNULL)
        cls.site_url = cls.site.resolve().as_uri() + '/'
        cls.world = read_data(cls.site, 'world')
        cls.lines = {}
        for m in cls.world['maps']:
            cls.lines.setdefault(m['map'], m['line'])

        options = webdriver.ChromeOptions()
        options.binary_location = str(CHROMIUM)
        for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
                         '--disable-component-update', '--disable-sync', '--no-first-run',
                         '--window-size=1280,900'):
            options.add_argument(argument)
        cls.profile = tempfile.mkdtemp(prefix='site-browser-')
        options.add_argument('--user-data-dir=' + cls.profile)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
        cls.driver = webdriver.Chrome(service=Service(str(CHROMEDRIVER)), options=options)
        cls.driver.set_page_load_timeout(30)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        self.driver.get('about:blank')
        self.driver.get_log('browser')
        self.driver.get_log('performance')

    def tearDown(self):
        self.check_logs()

    # ---- helpers ----------------------------------------------------------

    def line(self, n):
        return self.lines.get(n, '(%d)' % n)

    def cli(self, *arguments):
        """The command's JSON on the world's folder; None for status 1."""
        done = subprocess.run([ARGS.mapviewer, str(self.maps), *map(str, arguments), '--json'],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertIn(done.returncode, (0, 1), done.stderr)
        return json.loads(done.stdout)

    def open(self, page, shot=None):
        self.driver.get(self.site_url + page)
        self.wait_ready()
        if shot:
            path = self.shots / (shot + '.png')
            self.driver.save_screenshot(str(path))
            print('screenshot: %s' % path, file=sys.stderr)

    def wait_ready(self):
        WebDriverWait(self.driver, 20, poll_frequency=0.05).until(
            lambda d: d.execute_script('return document.body && document.body.dataset.ready === "1"'))
        problem = self.driver.execute_script(
            'const p = document.getElementById("problem"); return p && !p.hidden ? p.textContent : ""')
        self.assertEqual(problem, '')

    def wait(self, script, timeout=20):
        return WebDriverWait(self.driver, timeout, poll_frequency=0.05).until(lambda d: d.execute_script(script))

    def requests(self):
        """The URLs asked for since the last call; each must lie in the site."""
        urls = []
        for entry in self.driver.get_log('performance'):
            message = json.loads(entry['message'])['message']
            if message['method'] == 'Network.requestWillBeSent':
                urls.append(message['params']['request']['url'])
        outside = [u for u in urls if not (u.startswith(self.site_url) or u.startswith('data:') or u == 'about:blank')]
        self.assertEqual(outside, [], 'requests outside the site')
        return urls

    def check_logs(self):
        errors = [e for e in self.driver.get_log('browser') if e['level'] in ('SEVERE', 'WARNING')]
        self.assertEqual(errors, [], 'console')
        self.requests()

    def hover(self, point):
        """Moves the pointer to a point of the page given in client pixels."""
        body = self.driver.find_element(By.TAG_NAME, 'body')
        box = self.driver.execute_script('const r = document.body.getBoundingClientRect(); return [r.width, r.height];')
        ActionChains(self.driver).move_to_element_with_offset(
            body, int(point[0] - box[0] / 2), int(point[1] - box[1] / 2)).perform()

    def tooltip_lines(self):
        return self.wait('const t = document.querySelector(".leaflet-tooltip .mv-lines");'
                         'return t ? [...t.children].map((c) => c.textContent) : null;', 5)

    def map_point(self, x, y):
        return self.driver.execute_script('return window.mapviewerPage.screenPoint(%d, %d);' % (x, y))

    def screen_pixels(self, left, top, width, height):
        """The page as shown in a rectangle of client pixels: (width, height, RGBA bytes)."""
        shot = self.driver.execute_cdp_cmd('Page.captureScreenshot', {
            'format': 'png', 'clip': {'x': left, 'y': top, 'width': width, 'height': height, 'scale': 1}})
        return png_pixels(base64.b64decode(shot['data']))

    def check_shown(self, n, zoom, expected):
        """Map n's page at a zoom, its top-left corner at the map area's: each pixel of the map's rectangle
        is expected(x, y) (RGB, screen pixels from the corner), and the area's background lies beyond."""
        data = read_data(self.site, 'maps/%d' % n)
        self.hover((5, 5))  # on the header, away from every marker
        reached = self.driver.execute_script(
            'const m = window.mapviewerPage.map, size = m.getSize(), s = 2 ** arguments[0];'
            'm.setView(L.latLng(-size.y / 2 / s, size.x / 2 / s), arguments[0], {animate: false});'
            'return m.getZoom();', zoom)
        self.assertEqual(reached, zoom)
        self.wait('const p = window.mapviewerPage; if (p.tiles) return !p.tiles.loading;'
                  'const i = document.querySelector(".leaflet-image-layer");'
                  'return i && i.complete && i.naturalWidth > 0;')
        tiles = self.driver.execute_script(
            'const t = window.mapviewerPage.tiles;'
            'return t && [t.failed, document.querySelectorAll("canvas.leaflet-tile-loaded").length];')
        if data['tiles']:
            self.assertEqual(tiles[0], 0, 'tiles failed')
            self.assertGreater(tiles[1], 0, 'no tile drawn')
        else:
            self.assertIsNone(tiles)
        left, top, area_width, area_height, ratio, background = self.driver.execute_script(
            'const m = document.getElementById("map"), r = m.getBoundingClientRect();'
            'return [r.left, r.top, r.width, r.height, devicePixelRatio, getComputedStyle(m).backgroundColor];')
        self.assertEqual(ratio, 1)
        background = tuple(int(v) for v in background[background.index('(') + 1:-1].split(','))[:3]
        width, height = data['width'] * 2 ** zoom, data['height'] * 2 ** zoom
        self.assertTrue(float(width).is_integer() and float(height).is_integer())
        width, height = int(width), int(height)
        margin = 6
        shot_width, shot_height = min(width + margin, int(area_width)), min(height + margin, int(area_height))
        self.assertGreater(shot_width, width)
        self.assertGreater(shot_height, height)
        _, _, pixels = self.screen_pixels(left, top, shot_width, shot_height)
        wrong = []
        for y in range(shot_height):
            for x in range(shot_width):
                at = (y * shot_width + x) * 4
                shown = tuple(pixels[at:at + 3])
                want = expected(x, y) if x < width and y < height else background
                if shown != want:
                    wrong.append(((x, y), shown, want))
        self.assertEqual(wrong[:5], [], (n, zoom, len(wrong)))

    # ---- the world page -------------------------------------------------

    def test_world_page_shows_tiles_and_outlines_of_the_first_land(self):
        self.open('index.html')
        land = self.world['lands'][0]
        self.assertEqual(self.driver.find_element(By.ID, 'land').get_attribute('value'), str(land['land']))
        self.wait('return document.querySelectorAll("img.leaflet-tile-loaded").length > 0')
        sizes = self.driver.execute_script(
            'return [...document.querySelectorAll("img.leaflet-tile")].map((t) => [t.complete, t.naturalWidth]);')
        self.assertTrue(sizes)
        self.assertTrue(all(s == [True, 256] for s in sizes), sizes)
        self.driver.save_screenshot(str(self.shots / 'index.png'))
        print('screenshot: %s' % (self.shots / 'index.png'), file=sys.stderr)

        # Every map of the land is outlined and named where the pointer finds it.
        members = [m for m in self.world['maps'] if m['land'] == land['land'] and m['width']]
        self.assertEqual(sorted(m['map'] for m in members), sorted(land['maps']))
        for m in members:
            inside = [o for o in members if o['x'] <= m['x'] + m['width'] // 2 < o['x'] + o['width']
                      and o['y'] <= m['y'] + m['height'] // 2 < o['y'] + o['height']]
            if min(o['width'] * o['height'] for o in inside) < m['width'] * m['height']:
                continue  # a smaller map lies over its centre
            point = self.driver.execute_script('return window.mapviewerPage.screenPoint(%d, %d);' % (
                m['x'] + m['width'] // 2, m['y'] + m['height'] // 2))
            self.hover(point)
            self.assertEqual(self.wait('const t = document.querySelector(".leaflet-tooltip");'
                                       'return t && t.textContent;', 5), m['line'])

        # The list links every map, in number order, the last ones once scrolled to.
        expected = [[m['line'], './maps/%d.html' % m['map']] for m in self.world['maps']]
        read_links = ('return [...document.querySelectorAll("#maps a")]'
                      '.map((a) => [a.textContent, a.getAttribute("href")]);')
        links = self.driver.execute_script(read_links)
        self.assertEqual(links, expected[:len(links)])
        self.driver.execute_script('const a = document.querySelector(".mv-map-list"); a.scrollTop = a.scrollHeight;')
        self.wait('return document.querySelector("#maps li:nth-last-child(2) a").textContent === %s'
                  % json.dumps(expected[-1][0]))
        # The chooser shows another land.
        other = self.world['lands'][-1]
        self.driver.get(self.site_url + 'index.html#land=%d' % other['land'])
        self.driver.refresh()
        self.wait_ready()
        self.assertEqual(self.driver.execute_script('return window.mapviewerPage.shown().land.land'), other['land'])

    def test_world_outline_leads_to_the_map_page(self):
        self.open('index.html')
        land = self.world['lands'][0]
        m = next(m for m in self.world['maps'] if m['map'] == min(land['maps']))
        point = self.driver.execute_script('return window.mapviewerPage.screenPoint(%d, %d);' % (
            m['x'] + m['width'] // 2, m['y'] + m['height'] // 2))
        self.hover(point)
        ActionChains(self.driver).click().perform()
        self.wait('return location.pathname.endsWith("/maps/%d.html")' % m['map'])
        self.wait_ready()

    # ---- map pages ----------------------------------------------------------

    def test_map_page_tooltips_give_the_viewers_texts(self):
        records = {(r['map'], r['index']): r for r in self.cli('--find', 'monsters')}
        exits = {(r['map'], r['index']): r for r in self.cli('--find', 'exits')}
        for n in (1, 900):
            data = read_data(self.site, 'maps/%d' % n)
            self.open('maps/%d.html' % n, shot='map-%d' % n)
            self.assertEqual(self.driver.title, self.line(n))
            self.assertEqual(self.driver.find_element(By.TAG_NAME, 'h1').text, self.line(n))
            checked = 0
            for subject in ('monsters', 'exits'):
                for marker in data[subject]:
                    at = pixel_of(data, subject, marker)
                    if at is None:
                        continue
                    self.hover(self.map_point(*at))
                    shown = self.tooltip_lines()
                    title = [marker['targetLine']] if subject == 'exits' else []
                    self.assertEqual(shown, title + marker['hover'], (n, subject, marker['index']))
                    if subject == 'monsters':
                        expected = monster_lines_from_record(records[(n, marker['index'])])
                        self.assertEqual([s for s, e in zip(shown, expected) if e is not None],
                                         [e for e in expected if e is not None])
                    else:
                        r = exits[(n, marker['index'])]
                        self.assertEqual(shown[0], self.line(r['target']))
                        self.assertIn('Вход на локацию № %d' % r['target'], shown)
                        if r['item'] > 0:
                            name = self.world['items'][str(r['item'])]['name']
                            self.assertIn(name, shown)
                        self.assertIn('Ограничение по уровню!!! <%dlvl' % r['level_limit'] if r['level_limit'] > 0
                                      else 'По уровню нет ограничений', shown)
                    checked += 1
            self.assertGreater(checked, 0)

    def test_map_page_shows_the_maps_pixels_and_nothing_beyond(self):
        # 1 from its land's tiles, which hold its neighbours' pixels beyond its edges; 2 from its own
        # picture, since 3 covers a corner of it.
        self.assertIsNotNone(read_data(self.site, 'maps/1')['tiles'])
        self.assertIsNotNone(read_data(self.site, 'maps/2')['picture'])
        with tempfile.TemporaryDirectory() as folder:
            for n in (1, 2):
                path = pathlib.Path(folder) / ('%d.png' % n)
                subprocess.run([ARGS.mapviewer, str(self.maps), '--render', str(n), str(path)], check=True)
                width, _, picture = png_pixels(path.read_bytes())

                def rendered(x, y, zoom):
                    at = ((y >> zoom) * width + (x >> zoom)) * 4
                    return tuple(picture[at:at + 3])

                self.open('maps/%d.html' % n)
                for zoom in (0, 1):
                    self.check_shown(n, zoom, lambda x, y: rendered(x, y, zoom))
        # Zoomed out, a map that does not fit the window is its land's level above the deepest, cut to it:
        # 3 lies at the land's corner, so the level's pixels are the screen's.
        data = read_data(self.site, 'maps/3')
        place = data['tiles']
        self.assertEqual((place['x'], place['y']), (0, 0))
        level = place['maxZoom'] - 1
        tiles = {}

        def tile_pixel(x, y):
            key = (x // 256, y // 256)
            if key not in tiles:
                path = self.site / 'tiles' / str(place['land']) / str(level) / str(key[0]) / ('%d.png' % key[1])
                tiles[key] = png_pixels(path.read_bytes())[2]
            at = ((y % 256) * 256 + x % 256) * 4
            return tuple(tiles[key][at:at + 3])

        self.driver.set_window_size(1280, 600)
        try:
            self.open('maps/3.html')
            self.check_shown(3, -1, tile_pixel)
        finally:
            self.driver.set_window_size(1280, 900)

    def test_exit_with_an_item_shows_its_picture(self):
        for m in self.world['maps']:
            data = read_data(self.site, 'maps/%d' % m['map'])
            for exit in data['exits']:
                if exit['itemPicture'] and pixel_of(data, 'exits', exit):
                    self.open('maps/%d.html' % m['map'])
                    self.hover(self.map_point(*pixel_of(data, 'exits', exit)))
                    self.tooltip_lines()
                    picture = self.driver.execute_script(
                        'const i = document.querySelector(".leaflet-tooltip img");'
                        'return i && [i.getAttribute("src"), i.complete, i.naturalWidth];')
                    self.assertEqual(picture[0], '../' + exit['itemPicture'])
                    self.assertTrue(picture[1] and picture[2] > 0)
                    return
        self.skipTest('no exit of the sample world asks for an item with a picture')

    def test_clicking_an_exit_opens_its_target_with_the_arrival_ring(self):
        data = read_data(self.site, 'maps/1')
        exit = next(e for e in data['exits'] if e['targetLine'] is not None and pixel_of(data, 'exits', e))
        self.open('maps/1.html')
        self.hover(self.map_point(*pixel_of(data, 'exits', exit)))
        ActionChains(self.driver).click().perform()
        self.wait('return location.pathname.endsWith("/maps/%d.html")' % exit['target'])
        self.wait_ready()
        self.assertEqual(urllib.parse.unquote(self.driver.execute_script('return location.hash')),
                         '#arrival=%d,%d' % (exit['arrivalX'], exit['arrivalY']))
        self.assertEqual(self.driver.execute_script('return window.mapviewerPage.arrival'),
                         [exit['arrivalX'], exit['arrivalY']])
        # The ring is drawn about the arrival point, inside the map area.
        ring = self.driver.execute_script(
            'const r = document.querySelector("path.mv-arrival").getBoundingClientRect();'
            'const m = document.getElementById("map").getBoundingClientRect();'
            'return [r.left + r.width / 2, r.top + r.height / 2, m.left, m.top, m.right, m.bottom];')
        centre = self.map_point(exit['arrivalX'], exit['arrivalY'])
        self.assertAlmostEqual(ring[0], centre[0], delta=2)
        self.assertAlmostEqual(ring[1], centre[1], delta=2)
        self.assertTrue(ring[2] <= ring[0] <= ring[4] and ring[3] <= ring[1] <= ring[5], ring)
        self.driver.save_screenshot(str(self.shots / 'arrival.png'))

    def test_marker_address_marks_the_marker(self):
        data = read_data(self.site, 'maps/3')
        for subject in ('monsters', 'exits', 'hidden'):
            if not data[subject]:
                continue
            marker = data[subject][-1]
            self.open('maps/3.html#marker=%s,%d' % (subject, marker['index']))
            self.assertEqual(self.driver.execute_script('return window.mapviewerPage.marked'),
                             {'subject': subject, 'index': marker['index']})
            inside = self.driver.execute_script(
                'const r = document.querySelector("path.mv-marked").getBoundingClientRect();'
                'const m = document.getElementById("map").getBoundingClientRect();'
                'const x = r.left + r.width / 2, y = r.top + r.height / 2;'
                'return x >= m.left && x <= m.right && y >= m.top && y <= m.bottom;')
            self.assertTrue(inside, (subject, marker))

    # ---- the atlas ------------------------------------------------------------

    def atlas_column(self, column):
        """The column's texts in the order shown; the rows in the page must be its start."""
        atlas = {r[0]: r for r in self.atlas['rows']}
        order = self.driver.execute_script('return window.mapviewerPage.order();')
        in_page = self.driver.execute_script(
            'return [...document.querySelectorAll("#atlas tbody tr:not(.mv-spacer)")]'
            '.map((r) => r.cells[%d].textContent);' % column)
        texts = ['' if atlas[n][column] is None else str(atlas[n][column]) for n in order]
        self.assertEqual(in_page, texts[:len(in_page)])
        return texts

    def test_atlas_sorts_by_any_column_and_filters(self):
        atlas = self.atlas = read_data(self.site, 'atlas')
        self.open('atlas.html', shot='atlas')
        self.assertEqual(self.atlas_column(0), [str(r[0]) for r in atlas['rows']])
        headers = self.driver.find_elements(By.CSS_SELECTOR, '#atlas thead th')
        self.assertEqual([h.text for h in headers], atlas['columns'])
        for column, header in enumerate(headers):
            values = [r[column] for r in atlas['rows']]
            numbers = all(isinstance(v, int) for v in values if v is not None)
            for descending in (False, True):
                header.click()
                shown = self.atlas_column(column)
                if numbers:
                    present = [v for v in values if v is not None]
                    expected = sorted(present, reverse=descending)
                    self.assertEqual(shown[:len(present)], [str(v) for v in expected], (column, descending))
                else:
                    # Russian order, as the browser's collator gives it.
                    pairs = self.driver.execute_script(
                        'const c = new Intl.Collator("ru"); const v = arguments[0];'
                        'return v.slice(1).every((s, i) => !s || !v[i] || c.compare(v[i], s) * arguments[1] <= 0);',
                        shown, -1 if descending else 1)
                    self.assertTrue(pairs, (column, shown))
        # A text filters the rows; a row links to its map.
        title = next(r for r in atlas['rows'] if r[0] == 3)
        word = str(self.lines[3]).split('(')[0][:3].lower()
        box = self.driver.find_element(By.ID, 'filter')
        box.send_keys(word)
        expected = [r for r in atlas['rows']
                    if word in '\t'.join('' if c is None else str(c) for c in r).lower()]
        self.assertIn(title, expected)
        self.assertEqual(sorted(int(v) for v in self.atlas_column(0)), sorted(r[0] for r in expected))
        link = self.driver.find_element(By.CSS_SELECTOR, '#atlas tbody a[href="./maps/3.html"]')
        link.click()
        self.wait('return location.pathname.endsWith("/maps/3.html")')
        self.wait_ready()

    # ---- the search and the route ------------------------------------------------

    def set_field(self, form, name, value):
        self.driver.execute_script(
            'const e = document.getElementById(arguments[0]).elements[arguments[1]];'
            'if (e.type === "checkbox") e.checked = arguments[2]; else e.value = arguments[2];',
            form, name, value)

    def search(self, subject, filters, start=None, options=(), every_page=True):
        """Fills the search form, runs it and reads the results: every page, or the first."""
        driver = self.driver
        before = driver.execute_script('return document.body.dataset.searched')
        driver.execute_script(
            'const f = document.getElementById("search");'
            'f.reset(); f.elements.subject.value = arguments[0];'
            'for (const b of document.querySelectorAll("#kinds input")) b.checked = false;', subject)
        for name, value in filters.items():
            if name == 'kind':
                for code in value.split(','):
                    driver.execute_script(
                        'document.querySelector(`#kinds input[value="${arguments[0]}"]`).checked = true;', code)
            else:
                self.set_field('search', name, value)
        self.set_field('search', 'from', '' if start is None else str(start))
        for option in ('no-items', 'no-level-limits'):
            self.set_field('search', option, option in options)
        driver.find_element(By.CSS_SELECTOR, '#search button[type=submit]').click()
        self.wait('return document.body.dataset.searched !== %s && document.body.dataset.busy === ""'
                  % json.dumps(before))
        more = driver.find_element(By.ID, 'more')
        searched = driver.execute_script('return document.body.dataset.searched')
        while every_page and more.is_displayed():
            more.click()
            self.wait('return document.body.dataset.busy === ""')
        self.assertEqual(driver.execute_script('return document.body.dataset.searched'), searched)
        return driver.execute_script(
            'return [...document.querySelectorAll("#results tbody tr")].map((r) => JSON.parse(r.dataset.record));')

    def test_search_gives_what_find_gives(self):
        item = min(int(i) for i in self.world['items']) if self.world['items'] else 1
        cases = [
            ('monsters', {'max-exp': '150'}, None, ()),
            ('monsters', {'kind': '1,other', 'min-exp': '5', 'max-hp': '60'}, 1, ()),
            ('monsters', {'guards': True}, 3, ('no-items',)),
            ('monsters', {'min-hp': '30', 'max-exp': '20'}, 900, ('no-level-limits',)),
            ('exits', {}, 2, ('no-level-limits',)),
            ('exits', {'passable': True}, None, ()),
            ('exits', {'max-level': '10'}, 1, ('no-items', 'no-level-limits')),
            ('exits', {'to': '3'}, -3, ()),
            ('exits', {'item-filter': str(item)}, 1, ()),
            ('hidden', {}, -3, ()),
            ('hidden', {}, None, ()),
            # The records from 904 lie in the last chunk, the next nearest in the first.
            ('monsters', {}, 904, ()),
            ('monsters', {'kind': '3,other', 'guards': True}, 904, ('no-level-limits',)),
            ('exits', {'max-level': '20'}, 904, ()),
        ]
        names = {'item-filter': 'item'}
        self.assertGreater(len(self.world['findChunks']['monsters']), 1)
        self.open('search.html', shot='search')
        # The first page needs only the first chunk of monsters.
        loaded = [u for u in self.requests() if '/data/find/' in u]
        self.assertEqual(loaded, [self.site_url + 'data/find/monsters/0.js'])
        for subject, filters, start, options in cases:
            with self.subTest(subject=subject, filters=filters, start=start, options=options):
                shown = self.search(subject, filters, start, options)
                arguments = ['--find', subject]
                for name, value in filters.items():
                    arguments += ['--' + names.get(name, name)] + ([] if value is True else [value])
                if start is not None:
                    arguments += ['--from', start, *('--' + o for o in options)]
                expected = self.cli(*arguments)
                self.assertEqual(shown, expected)
        # The first row shows its map's line and leads to the marker.
        self.search('monsters', {}, 900, every_page=False)
        first = self.driver.find_element(By.CSS_SELECTOR, '#results tbody tr a')
        self.assertEqual(first.text, self.line(900))
        self.assertEqual(first.get_attribute('href'), self.site_url + 'maps/900.html#marker=monsters,1')

    def route(self, start, end, options=()):
        for option in ('no-items', 'no-level-limits'):
            self.set_field('search', option, option in options)
        self.set_field('search', 'from', str(start))
        self.set_field('route', 'to', str(end))
        before = self.driver.execute_script('return document.body.dataset.routed || ""')
        self.driver.find_element(By.CSS_SELECTOR, '#route button[type=submit]').click()
        self.wait('return (document.body.dataset.routed || "") !== %s' % json.dumps(before))
        return self.driver.execute_script(
            'return [...document.querySelectorAll("#route-steps li")].map((l) => JSON.parse(l.dataset.step));')

    def test_route_gives_what_route_gives(self):
        self.open('search.html')
        numbers = sorted(self.lines)
        # Through the sample world, out of the added maps, into them (no way),
        # with each option, and a map to itself.
        pairs = [(1, -3, ()), (901, -3, ('no-items',)), (1, 901, ()), (-3, 6, ('no-level-limits',)),
                 (numbers[-1], numbers[0], ('no-items', 'no-level-limits')), (2, 2, ())]
        for start, end, options in pairs:
            with self.subTest(start=start, end=end, options=options):
                shown = self.route(start, end, options)
                expected = self.cli('--route', start, end, *('--' + o for o in options))
                self.assertEqual(shown, expected['steps'] or [])
                status = self.driver.find_element(By.ID, 'route-status').text
                if expected['steps'] is None:
                    self.assertEqual(status, 'пути нет')
        # Each step names its maps and leads to the exit taken.
        shown = self.route(901, -3)
        self.assertTrue(shown)
        links = self.driver.find_elements(By.CSS_SELECTOR, '#route-steps a')
        self.assertEqual(len(links), len(shown))
        for link, step in zip(links, shown):
            self.assertTrue(link.text.startswith(self.line(step['map']) + ' → ' + self.line(step['target'])))
            self.assertEqual(link.get_attribute('href'),
                             self.site_url + 'maps/%d.html#marker=exits,%d' % (step['map'], step['exit']))

    # ---- texts stay text -------------------------------------------------------

    def test_markup_in_titles_stays_text(self):
        self.assertEqual(self.line(900), HOSTILE + '(900)')
        self.assertEqual(self.line(901), QUOTED + '(901)')
        for page in ('index.html', 'atlas.html', 'search.html', 'maps/900.html', 'maps/901.html'):
            self.open(page)
            if page == 'search.html':
                self.search('monsters', {}, 900, every_page=False)
            self.assertEqual(self.driver.execute_script('return document.querySelectorAll("img[src=x], b").length'),
                             0, page)
            text = self.driver.find_element(By.TAG_NAME, 'body').text
            self.assertIn(HOSTILE if page != 'maps/901.html' else QUOTED, text, page)
        # The exit of 900 to 901 names its target literally in its tooltip.
        data = read_data(self.site, 'maps/900')
        exit = next(e for e in data['exits'] if e['target'] == 901)
        self.open('maps/900.html', shot='hostile')
        self.hover(self.map_point(*pixel_of(data, 'exits', exit)))
        self.assertIn(QUOTED + '(901)', self.tooltip_lines())
        self.assertEqual(self.driver.execute_script('return document.querySelectorAll(".leaflet-tooltip b").length'), 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--mapviewer', required=True)
    parser.add_argument('--worldgen', required=True)
    parser.add_argument('--extra-maps', required=True)
    parser.add_argument('--artifacts', required=True)
    ARGS, rest = parser.parse_known_args()
    missing = [str(p) for p in (CHROMIUM, CHROMEDRIVER) if not p.exists()]
    if webdriver is None:
        missing.append('python3-selenium')
    if missing:
        print('SKIP: missing %s (script/bootstrap installs them)' % ', '.join(missing))
        return 77
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
