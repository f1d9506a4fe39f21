#pragma once

#include <QCoreApplication>
#include <QString>

namespace mapview {

// Who reads a text that data/ builds. Files (--json, tab-separated lines,
// DOT, SVG, the website) read the same in every language; a window speaks
// its own, so the same function serves both without a copy of its texts.
enum class Wording { Output, Window };

// A text marked with QT_TRANSLATE_NOOP("WorldTexts", …): as written for a
// file, the window's translation for a window.
inline QString Worded(Wording wording, const char* text)
{
    return wording == Wording::Window ? QCoreApplication::translate("WorldTexts", text) : QString::fromUtf8(text);
}

// A count marked with QT_TRANSLATE_N_NOOP("WorldTexts", …), its %n replaced
// by n: in the window in the plural form its language takes.
inline QString Worded(Wording wording, const char* text, int n)
{
    return wording == Wording::Window ? QCoreApplication::translate("WorldTexts", text, nullptr, n)
                                      : QString::fromUtf8(text).replace(QStringLiteral("%n"), QString::number(n));
}

} // namespace mapview
