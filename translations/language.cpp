#include "translations/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace mapview {

namespace {

// The object name marks our translators among those others installed.
const QString kTranslatorName = QStringLiteral("mapview translation");

bool Install(QCoreApplication& app, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&app);
    translator->setObjectName(kTranslatorName);
    if (!translator->load(name, folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace

Language ChosenLanguage(const QStringList& uiLanguages, Audience audience)
{
    for (const QString& tag : uiLanguages) {
        // Only the language subtag counts: "rue" (Rusyn) is not "ru".
        qsizetype letters = 0;
        while (letters < tag.size() && tag[letters].isLetter())
            ++letters;
        const QStringView language = QStringView(tag).left(letters);
        if (language.compare(QLatin1String("ru"), Qt::CaseInsensitive) == 0)
            return Language::Russian;
        if (language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
            return Language::English;
    }
    return audience == Audience::Window ? Language::Russian : Language::English;
}

bool InstallTranslations(QCoreApplication& app, Audience audience, Language language)
{
    // Each file holds only its audience's texts, so the window's English
    // never reaches the command line and back. In the language the texts
    // are written in, it holds only their plural forms.
    const QLatin1String whose(audience == Audience::Window ? "window" : "command_line");
    const QLatin1String code(language == Language::English ? "en" : "ru");
    bool complete = Install(app, whose + QLatin1Char('_') + code, QStringLiteral(":/translations"));
    // Qt's own texts are written in English.
    if (language == Language::Russian)
        complete =
            Install(app, QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) && complete;
    return complete;
}

Language InstallDesktopTranslations(QCoreApplication& app, Audience audience)
{
    const Language language = ChosenLanguage(QLocale::system().uiLanguages(), audience);
    InstallTranslations(app, audience, language);
    return language;
}

void RemoveTranslations(QCoreApplication& app)
{
    for (QTranslator* translator : app.findChildren<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

} // namespace mapview
