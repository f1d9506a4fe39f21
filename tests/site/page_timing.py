#!/usr/bin/python3
"""Prints how long the site's pages take to become usable in headless Chromium.

    page_timing.py SITE_DIR [PAGE ...]     (default: index.html atlas.html search.html)

Each page is opened three times from file://; the figure is the time from the
start of navigation to the frame after the page marked itself ready
(`document.body.dataset.readyAt`, set by static/common.js), the search's first
query included. For a large world: tests/site/fake_site.py OUT --maps 10000.
"""

import pathlib
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    site = pathlib.Path(sys.argv[1]).resolve()
    pages = sys.argv[2:] or ['index.html', 'atlas.html', 'search.html']
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--no-first-run', '--window-size=1280,900'):
        options.add_argument(argument)
    with tempfile.TemporaryDirectory() as profile:
        options.add_argument('--user-data-dir=' + profile)
        driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
        try:
            for page in pages:
                times = []
                for _ in range(3):
                    driver.get('about:blank')
                    driver.get((site / page).as_uri())
                    WebDriverWait(driver, 60).until(
                        lambda d: d.execute_script('return document.body && document.body.dataset.ready === "1"'))
                    times.append(int(driver.execute_script('return document.body.dataset.readyAt')))
                print('%-16s %s ms' % (page, ' '.join(map(str, times))))
        finally:
            driver.quit()
    return 0


if __name__ == '__main__':
    sys.exit(main())
