# What lupdate reads for each translation file and how; the update target
# and the check that the files are up to date both take it from here.
#
# The window's texts (ui/ and scene/) are written in Russian and translated
# into English in mapviewer_en.ts; the command line's (app/) are written in
# English and translated into Russian in mapviewer_ru.ts. A file never holds
# texts already in its own language, so nothing in it stays untranslated.
set(MAPVIEW_TRANSLATIONS en ru)
set(MAPVIEW_TRANSLATION_SOURCES_en ui scene)
set(MAPVIEW_TRANSLATION_SOURCES_ru app)
set(MAPVIEW_TRANSLATION_SOURCE_LANGUAGE_en ru_RU)
set(MAPVIEW_TRANSLATION_SOURCE_LANGUAGE_ru en_US)
# No line numbers: the files change only when a text does.
# Run from the source folder, where the includes ("ui/form1.h") start.
set(MAPVIEW_LUPDATE_OPTIONS -silent -locations none -extensions cpp,h -I .)
