/*
 * Parses and runs the --find mode. AsksToFind tells whether a command line is a search.
 * ParseFindCommandLine then takes out the options listed in kFindOptions, leaves the folder, help
 * and Qt's options to ParseCommandLine, and turns its own values into a SearchQuery. RunFind reads
 * the world, searches it and writes the hits as JSON or as tab-separated lines; what it returns is
 * the exit status.
 */
#include "app/find_command.h"

#include "app/command_output.h"

#include "app/command_line.h"
#include "data/search_record_json.h"
#include "data/world_index.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace mapview {

namespace {

// What an option needs beside it: nothing, a search for monsters, a search for exits, or --from.
enum class Applies { Always, Monsters, Exits, Start };

struct FindOption {
    QLatin1StringView Name;
    bool TakesValue;
    // Checked in ParseFindCommandLine once the subject of the search is known.
    Applies To;
};

// Being listed here gets an option taken out and checked against the subject. Its value must still
// be read into the query in ParseFindCommandLine, or it would be accepted without effect.
const FindOption kFindOptions[] = {
    {QLatin1StringView("find"), true, Applies::Always},
    {QLatin1StringView("kind"), true, Applies::Monsters},
    {QLatin1StringView("min-exp"), true, Applies::Monsters},
    {QLatin1StringView("max-exp"), true, Applies::Monsters},
    {QLatin1StringView("min-hp"), true, Applies::Monsters},
    {QLatin1StringView("max-hp"), true, Applies::Monsters},
    {QLatin1StringView("guards"), false, Applies::Monsters},
    {QLatin1StringView("to"), true, Applies::Exits},
    {QLatin1StringView("item"), true, Applies::Exits},
    {QLatin1StringView("passable"), false, Applies::Exits},
    {QLatin1StringView("max-level"), true, Applies::Exits},
    {QLatin1StringView("from"), true, Applies::Always},
    {QLatin1StringView("no-items"), false, Applies::Start},
    {QLatin1StringView("no-level-limits"), false, Applies::Start},
    {QLatin1StringView("json"), false, Applies::Always},
};

// "--kind=5", "--kind" and "-kind" (the parser takes single-dash words as
// long options) all name "kind"; nothing for what is no option.
std::optional<std::pair<QString, std::optional<QString>>> OptionName(const QString& argument)
{
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
        return std::nullopt;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    // No value and an empty value are kept apart: "--kind" gives no second part, so the next
    // argument may supply it, while "--kind=" gives an empty one. Only the first "=" splits.
    if (equals < 0)
        return std::pair{name, std::optional<QString>()};
    return std::pair{name.first(equals), std::optional<QString>(name.mid(equals + 1))};
}

const FindOption* FindOptionNamed(const QString& name)
{
    for (const FindOption& option : kFindOptions) {
        if (name == option.Name)
            return &option;
    }
    return nullptr;
}

} // namespace

// Looks at every argument before "--", values included, so "--kind --find" also counts as a
// search; ParseFindCommandLine then finds no subject and refuses it.
bool AsksToFind(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
        const auto option = OptionName(arguments[i]);
        if (option && option->first == QLatin1String("find"))
            return true;
    }
    return false;
}

CommandLine ParseFindCommandLine(const QStringList& arguments, const QString& currentFolder)
{
    // Starts from a fresh CommandLine, so a refusal carries nothing of what was parsed before it.
    const auto refuse = [](const QString& reason) {
        CommandLine command;
        command.Do = Action::Refuse;
        command.Text = QStringLiteral("mapviewer: ") + reason;
        return command;
    };

    // The search's options are taken out; the rest is an ordinary command
    // line. A value is the next argument whatever it looks like, so negative
    // numbers are written as they are (--to -3).
    QStringList rest{arguments.value(0)};
    QHash<QString, QString> given; // option name -> value, "" for a flag
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            rest += arguments.sliced(i);
            break;
        }
        const auto option = OptionName(argument);
        const FindOption* known = option ? FindOptionNamed(option->first) : nullptr;
        // Not the search's own: folders, other modes, Qt's options and typing mistakes go on in
        // their order, for ParseCommandLine to judge.
        if (!known) {
            rest += argument;
            continue;
        }
        const QString name = QStringLiteral("--") + known->Name;
        // The key is the table's name, so different spellings meet: "-to 3 --to=4" is a repeat.
        if (given.contains(known->Name))
            return refuse(CommandLineText::tr("%1 is given twice").arg(name));
        QString value;
        if (known->TakesValue) {
            if (option->second) {
                value = *option->second;
            } else if (i + 1 < arguments.size()) {
                // Moves i on as well, so that the value is not read again as an argument.
                value = arguments[++i];
            } else {
                return refuse(CommandLineText::tr("%1 needs a value").arg(name));
            }
        } else if (option->second) {
            // A flag with a value, such as "--json=no", is refused, since it would otherwise
            // switch the flag on.
            return refuse(CommandLineText::tr("%1 takes no value").arg(name));
        }
        given.insert(known->Name, value);
    }

    CommandLine command = ParseCommandLine(rest, currentFolder);
    // Returned as they are: help, version and the refusals of the general parser come before any
    // complaint about the search's own values.
    if (command.Do == Action::PrintHelp || command.Do == Action::PrintVersion || command.Do == Action::Refuse)
        return command;
    // The rest must look like a plain start of the window; any other action means that a second
    // mode was given.
    if (command.Do != Action::ShowWindow)
        return refuse(OneModeAtATime());
    // ParseCommandLine saw no mode and so let Qt's options through for a window; a search opens
    // none.
    if (!command.QtOptions.isEmpty())
        return refuse(QtOptionWithoutWindow(command.QtOptions.first()));

    // Part of the command just parsed, so its DataFolder is already set if a folder was given.
    FindRequest& request = command.Find;
    const QString what = given.value(QStringLiteral("find"));
    if (what == QLatin1String("monsters")) {
        request.Query.What = SearchSubject::Monsters;
    } else if (what == QLatin1String("exits")) {
        request.Query.What = SearchSubject::Exits;
    } else if (what == QLatin1String("hidden")) {
        request.Query.What = SearchSubject::HiddenObjects;
    } else {
        return refuse(CommandLineText::tr("unknown kind of search: %1 (monsters, exits or hidden)").arg(Quoted(what)));
    }
    // Walks the table and not the hash, whose order is not fixed, so the same mistakes always get
    // the same message.
    for (const FindOption& option : kFindOptions) {
        if (!given.contains(option.Name))
            continue;
        const QString name = QStringLiteral("--") + option.Name;
        if ((option.To == Applies::Monsters && request.Query.What != SearchSubject::Monsters) ||
            (option.To == Applies::Exits && request.Query.What != SearchSubject::Exits))
            return refuse(CommandLineText::tr("%1 does not go with --find %2").arg(name, what));
        if (option.To == Applies::Start && !given.contains(QStringLiteral("from")))
            return refuse(CommandLineText::tr("%1 goes with --from").arg(name));
    }

    // Every value is a whole number; which ones a record may hold is its
    // own business, so 40000 is a number that simply matches nothing.
    std::optional<QString> bad;
    // An option not given yields nothing and is no mistake. One that cannot be read sets bad,
    // unless an earlier one did, so the first mistake is the one reported.
    const auto number = [&](const char* name) -> std::optional<int> {
        const QString key = QLatin1String(name);
        if (!given.contains(key))
            return std::nullopt;
        const std::optional<int> value = WholeNumberFromText(given.value(key));
        if (!value && !bad)
            bad = CommandLineText::tr("--%1 takes a whole number, not %2").arg(key, Quoted(given.value(key)));
        return value;
    };
    const auto mapNumber = [&](const char* name) -> std::optional<MapNumber> {
        const QString key = QLatin1String(name);
        if (!given.contains(key))
            return std::nullopt;
        const std::optional<MapNumber> value = MapNumberFromText(given.value(key));
        if (!value && !bad)
            bad = CommandLineText::tr("not a map number: %1").arg(Quoted(given.value(key)));
        return value;
    };
    SearchQuery& query = request.Query;
    query.MinExperience = number("min-exp");
    query.MaxExperience = number("max-exp");
    query.MinHP = number("min-hp");
    query.MaxHP = number("max-hp");
    query.GuardsOnly = given.contains(QStringLiteral("guards"));
    query.Target = mapNumber("to");
    // "--item 40000" leaves a list that is present but empty, unlike no --item at all, which
    // leaves Items unset. Without the range test the cast would turn 40000 into -25536, another
    // item.
    if (const std::optional<int> item = number("item")) {
        // An item no 16-bit field can hold is asked for by no exit.
        query.Items = QList<int16_t>();
        if (*item >= INT16_MIN && *item <= INT16_MAX)
            query.Items->append(int16_t(*item));
    }
    query.PassableOnly = given.contains(QStringLiteral("passable"));
    query.MaxLevel = number("max-level");
    if (const std::optional<MapNumber> from = mapNumber("from")) {
        request.Start = SearchStart{*from,
                                    {.NoItems = given.contains(QStringLiteral("no-items")),
                                     .NoLevelLimits = given.contains(QStringLiteral("no-level-limits"))}};
    }
    if (given.contains(QStringLiteral("kind"))) {
        // "5,other,-2" adds the kinds 5 and -2 and sets OtherKinds; the parts add up and do not
        // replace each other.
        for (const QString& kind : given.value(QStringLiteral("kind")).split(QLatin1Char(','))) {
            if (kind == QLatin1String("other")) {
                query.OtherKinds = true;
            } else if (const std::optional<MapNumber> code = MapNumberFromText(kind)) {
                query.Kinds.append(*code); // kind codes are 16-bit words, as map numbers are
            } else if (!bad) {
                bad = CommandLineText::tr("not a monster kind: %1 (a number or other)").arg(Quoted(kind));
            }
        }
    }
    // Must come after the last value is read, since the readers above only note a mistake and go
    // on.
    if (bad)
        return refuse(*bad);
    request.Json = given.contains(QStringLiteral("json"));
    command.Do = Action::Find;
    return command;
}

// Returns the exit status: 0 with hits, 1 without, 2 when the folder, the start map, the reading
// or the writing fails.
int RunFind(const FindRequest& request)
{
    if (!QFileInfo(request.DataFolder).isDir()) {
        Message(CommandLineText::tr("no such folder: '%1'").arg(request.DataFolder));
        return 2;
    }
    std::optional<WorldIndex> index = ReadWorld(request.DataFolder);
    if (!index)
        return 2;
    // The start is added to the index before KnowsMap and SearchWorld, since both work from that
    // index.
    if (request.Start) {
        // The start need not be listed, as for a route: its exits are read
        // all the same.
        index->addUnlistedMaps(request.DataFolder, {request.Start->From});
        if (!KnowsMap(*index, request.DataFolder, request.Start->From)) {
            Message(NoMapText(request.Start->From));
            return 2;
        }
    }
    const std::vector<SearchHit> hits = SearchWorld(*index, request.Query, request.Start);
    const SearchSubject what = request.Query.What;

    QByteArray out;
    if (request.Json) {
        QJsonArray results;
        for (const SearchHit& hit : hits) {
            QJsonObject result = SearchRecordJson(*index, what, hit);
            // The key is present in every record: a hit that cannot be reached has null for its
            // steps, not a missing entry.
            result.insert(QStringLiteral("steps"), hit.reachable() ? QJsonValue(hit.Steps) : QJsonValue());
            results.append(result);
        }
        out = QJsonDocument(results).toJson(QJsonDocument::Compact) + '\n';
    } else {
        // 48 bytes a line is only an estimate that saves regrowing; longer lines still fit.
        out.reserve(qsizetype(hits.size()) * 48);
        QList<int> fields;
        for (const SearchHit& hit : hits) {
            const auto [x, y] = HitPosition(*index, what, hit);
            // The first four columns are the same for every subject. Hidden objects add none of
            // their own.
            fields = {hit.Map, hit.index(), x, y};
            if (what == SearchSubject::Monsters) {
                const MonsterEntry& m = HitMonster(*index, hit);
                fields += {m.Kind, m.HP, m.Attack, m.Defence, m.Resist, m.AttackRange, m.Experience, m.Guard};
            } else if (what == SearchSubject::Exits) {
                const ExitEntry& e = HitExit(*index, hit);
                fields += {e.TargetMap, e.ArrivalX, e.ArrivalY, e.RequiredItem, e.LevelLimit};
            }
            // Each field brings its own tab, so the steps column exists even when it is empty:
            // "12, 0, 5, 7" ends in a tab and then the line break, and the number of columns
            // holds.
            for (int field : fields)
                out += QByteArray::number(field) + '\t';
            if (hit.reachable())
                out += QByteArray::number(hit.Steps);
            out += '\n';
        }
    }
    // Goes to standard error, and the empty result is still written: "[]" as JSON, no bytes
    // otherwise.
    if (hits.empty())
        Message(CommandLineText::tr("nothing found"));
    if (!WriteResult(out))
        return 2;
    return hits.empty() ? 1 : 0;
}

} // namespace mapview
