#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace mapview {

enum class Language { Russian, English };

// Whose texts: the window's are written in Russian in the code, the command
// line's in English; each is translated into the other language.
enum class Audience { Window, CommandLine };

// The first of Russian or English among the desktop's languages (as
// QLocale::uiLanguages() lists them: "de-DE", "ru", "en-Latn-US"); where
// neither is listed, the language the audience's texts are written in.
Language ChosenLanguage(const QStringList& uiLanguages, Audience audience);

// Installs into app the translations that show the audience its texts in
// language: ours, compiled into the program, and Qt's own for its dialogs,
// menus and messages (from Qt's translations folder; without them Qt's texts
// stay English). Output formats never go through these: every text that
// goes into a file is written without tr(). Returns false when a file that
// should be there could not be loaded.
bool InstallTranslations(QCoreApplication& app, Audience audience, Language language);

// The same with the language of the desktop (QLocale::system()).
Language InstallDesktopTranslations(QCoreApplication& app, Audience audience);

// Removes what InstallTranslations installed, so that a test can show the
// same window in another language.
void RemoveTranslations(QCoreApplication& app);

} // namespace mapview
