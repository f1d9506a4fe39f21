#pragma once

#include "data/world_index.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <optional>

namespace mapview {

// The command line's texts, written in English and translated in the context
// "CommandLine" (translations/command_line_ru.ts). Results on standard output
// and in files never go through it: they read the same in every language.
struct CommandLineText {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// What every command-line mode shares: messages on standard error, the
// result alone on standard output, and the world read with its progress
// shown to a terminal.

// "mapviewer: " and the text, on a line of its own.
void Message(const QString& text);
// A value as given, in quotes, as messages show it.
QString Quoted(const QString& text);
// Writes the result whole, or says so and answers false: a result cut short
// is a failure, not a success.
bool WriteResult(const QByteArray& bytes);
// Reading thousands of maps takes a moment: a terminal sees how far it got,
// a log file is spared the counting.
std::optional<WorldIndex> ReadWorld(const QString& folder);

// Whether the world knows map n: it has a file of its own, or an exit leads
// there. A map only exits lead to is a place a route may end, though it has
// no files; a number neither names is a mistake, status 2 everywhere.
bool KnowsMap(const WorldIndex& index, const QString& dataFolder, MapNumber n);
// "no map N", the one way every mode says so.
QString NoMapText(MapNumber n);

} // namespace mapview
