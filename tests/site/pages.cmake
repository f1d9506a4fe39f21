# The website in headless Chromium (browser_test.py): the sample
# world, with maps of markup titles and crowded maps added (extra_maps.cpp),
# written by `mapviewer --site`
# and driven through Selenium. Debian's python3-selenium belongs to Debian's
# own Python, so the test runs /usr/bin/python3 rather than whatever python3
# comes first in PATH. Skipped (status 77) where Chromium, its driver or
# Selenium is missing; script/bootstrap installs them.
add_executable(site_extra_maps ${CMAKE_CURRENT_LIST_DIR}/extra_maps.cpp)
target_link_libraries(site_extra_maps PRIVATE gamewriter)
find_program(MAPVIEW_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT MAPVIEW_SYSTEM_PYTHON3)
  set(MAPVIEW_SYSTEM_PYTHON3 python3)
endif()
add_test(NAME site.browser
  COMMAND ${MAPVIEW_SYSTEM_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/browser_test.py
    --mapviewer $<TARGET_FILE:mapviewer>
    --worldgen $<TARGET_FILE:worldgen>
    --extra-maps $<TARGET_FILE:site_extra_maps>
    --artifacts ${CMAKE_CURRENT_BINARY_DIR}/site-browser)
set_tests_properties(site.browser PROPERTIES
  LABELS "site;browser"
  TIMEOUT 300
  SKIP_RETURN_CODE 77
  COST 50
  ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config/site.browser;XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/cache/site.browser")
