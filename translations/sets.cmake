# What lupdate reads for each translation file and how; the update target
# and the check that the files are up to date both take it from here.
#
# The window's texts (ui/ and scene/) are written in Russian: window_en.ts
# translates them into English. The command line's (app/) are written in
# English (and the site writer's messages, site/, which reach the command
# line): command_line_ru.ts translates them into Russian. A file never
# holds texts already in its own language, so nothing in it stays
# untranslated, except for counts: a text written in Russian still needs
# Russian's three plural forms ("%n карта", "%n карты", "%n карт"), so
# window_ru.ts holds the window's counts alone (lupdate -pluralonly), and
# command_line_en.ts the command line's in English's two.
# data/ builds a few texts both windows and files show (monster kinds, the
# world map's tooltips, a route's steps): marked QT_TRANSLATE_NOOP, context
# WorldTexts, and translated only when the window asks (Wording::Window), so
# files read the same in every language.
set(MAPVIEW_WINDOW_DATA_TEXTS data/world_search.cpp data/world_graph.cpp data/land_graph.cpp data/world_route.cpp)
set(MAPVIEW_TRANSLATIONS window_en window_ru command_line_ru command_line_en)
set(MAPVIEW_TRANSLATION_SOURCES_window_en ui scene ${MAPVIEW_WINDOW_DATA_TEXTS})
set(MAPVIEW_TRANSLATION_SOURCES_window_ru ui scene ${MAPVIEW_WINDOW_DATA_TEXTS})
set(MAPVIEW_TRANSLATION_SOURCES_command_line_ru app site)
set(MAPVIEW_TRANSLATION_SOURCES_command_line_en app site)
set(MAPVIEW_TRANSLATION_LANGUAGES_window_en -source-language ru_RU -target-language en)
set(MAPVIEW_TRANSLATION_LANGUAGES_window_ru -source-language ru_RU -target-language ru -pluralonly)
set(MAPVIEW_TRANSLATION_LANGUAGES_command_line_ru -source-language en_US -target-language ru)
set(MAPVIEW_TRANSLATION_LANGUAGES_command_line_en -source-language en_US -target-language en -pluralonly)
# No line numbers: the files change only when a text does. Run from the
# source folder, where the includes ("ui/form1.h") start.
set(MAPVIEW_LUPDATE_OPTIONS -silent -locations none -extensions cpp,h -I .)
