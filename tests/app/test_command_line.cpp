/*
 * Turns command lines into values and checks them against tables, then checks how the program's
 * own folder and the shell's name for the current folder are found. Each parser row is split by
 * Arguments, parsed by ParseCommandLine against here_, and either flattened by Describe to one
 * line of text or checked as a refusal. The folder tests replace <root> in their rows by the
 * temporary tree that initTestCase builds, so that slot has to run first. The current-folder test
 * also moves the process into that tree and back.
 */
#include "app/command_line.h"
#include "app/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

// Every value the parser sets, so a table row states all of them.
QString Describe(const CommandLine& command)
{
    // An absent folder prints as (none), so a row can tell "no folder given" from any real path.
    const auto folder = [](const QString& f) { return f.isEmpty() ? QStringLiteral("(none)") : f; };
    // No default label, so a compiler that warns about unhandled enumerators can point here when
    // Action gains a value.
    switch (command.Do) {
    case Action::ShowWindow:
        // In window mode the folder is optional: value_or turns a missing one into an empty
        // string, which the lambda prints as (none). The Qt options are joined in the order the
        // parser kept them, so a row also checks their order.
        return QStringLiteral("window in ") + folder(command.DataFolder.value_or(QString())) +
            (command.QtOptions.isEmpty() ? QString()
                                         : QStringLiteral(", Qt ") + command.QtOptions.join(QLatin1Char(' ')));
    case Action::Render:
        // Each arg call fills the lowest numbered marker still left, so the calls must stay in the
        // order of the text. Plain turns into an empty string when off, and its marker vanishes
        // without leaving a gap.
        return QStringLiteral("render map %1 to %2 at scale %3%4 in %5")
            .arg(command.Render.Map)
            .arg(command.Render.Output)
            .arg(command.Render.Scale)
            .arg(command.Render.Plain ? QStringLiteral(", plain") : QString())
            .arg(folder(command.Render.DataFolder));
    case Action::Route:
        // The three flags stand side by side in %3%4%5 and bring their own comma, so any mix of
        // them reads well: only Json set gives "route 1 to 2, json in ...".
        return QStringLiteral("route %1 to %2%3%4%5 in %6")
            .arg(command.Route.From)
            .arg(command.Route.To)
            .arg(command.Route.NoItems ? QStringLiteral(", no items") : QString())
            .arg(command.Route.NoLevelLimits ? QStringLiteral(", no level limits") : QString())
            .arg(command.Route.Json ? QStringLiteral(", json") : QString())
            .arg(folder(command.Route.DataFolder));
    case Action::Atlas:
        return QStringLiteral("atlas%1 in %2")
            .arg(command.Atlas.Json ? QStringLiteral(", json") : QString())
            .arg(folder(command.Atlas.DataFolder));
    // The braces give this case its own scope. Without them the later case labels would jump past
    // the initialised locals, which C++ does not allow.
    case Action::Find: {
        const FindRequest& find = command.Find;
        const SearchQuery& q = find.Query;
        // Indexed by the numeric value of q.What, so the order here must match the order of that
        // enumeration's values. A new subject needs a name here too, or the index runs off the
        // end.
        static const char* const subjects[] = {"monsters", "exits", "hidden"};
        QString text = QStringLiteral("find ") + QLatin1String(subjects[int(q.What)]);
        // Appends a range when at least one end is set and leaves the missing end blank: a maximum
        // of 20 alone gives ", level ..20". It tests whether the optional holds a value, not the
        // number, so a bound of 0 is still printed.
        const auto range = [&](const char* name, std::optional<int> low, std::optional<int> high) {
            if (low || high)
                text += QStringLiteral(", %1 %2..%3")
                            .arg(QLatin1String(name), low ? QString::number(*low) : QString(),
                                 high ? QString::number(*high) : QString());
        };
        // OtherKinds is a flag beside the list of numbers, so it can be the only kind asked for.
        // It is printed last wherever it was typed: "5,-1,other,0" comes out as "5,-1,0,other".
        if (!q.Kinds.isEmpty() || q.OtherKinds) {
            QStringList kinds;
            for (int16_t kind : q.Kinds)
                kinds.append(QString::number(kind));
            if (q.OtherKinds)
                kinds.append(QStringLiteral("other"));
            text += QStringLiteral(", kinds ") + kinds.join(QLatin1Char(','));
        }
        range("exp", q.MinExperience, q.MaxExperience);
        range("hp", q.MinHP, q.MaxHP);
        if (q.GuardsOnly)
            text += QStringLiteral(", guards");
        if (q.Target)
            text += QStringLiteral(", to %1").arg(*q.Target);
        // Tests that the filter is present, not that it holds anything. An empty list prints as
        // "items []", which differs from no item filter at all, where nothing is printed.
        if (q.Items) {
            QStringList items;
            for (int16_t item : *q.Items)
                items.append(QString::number(item));
            text += QStringLiteral(", items [%1]").arg(items.join(QLatin1Char(',')));
        }
        if (q.PassableOnly)
            text += QStringLiteral(", passable");
        // Levels have only an upper bound in the query, hence the fixed empty low end.
        range("level", std::nullopt, q.MaxLevel);
        // The two route options belong to the start, so they can be printed only when there is
        // one.
        if (find.Start) {
            text += QStringLiteral(", from %1").arg(find.Start->From);
            if (find.Start->Options.NoItems)
                text += QStringLiteral(", no items");
            if (find.Start->Options.NoLevelLimits)
                text += QStringLiteral(", no level limits");
        }
        if (find.Json)
            text += QStringLiteral(", json");
        return text + QStringLiteral(" in ") + folder(find.DataFolder);
    }
    case Action::WorldGraph:
        // The radius is printed even when no map is given to go around, so rows without --radius
        // pin its default.
        return QStringLiteral("world graph to %1%2, radius %3 in %4")
            .arg(command.WorldGraph.Output)
            .arg(command.WorldGraph.Around ? QStringLiteral(", around %1").arg(*command.WorldGraph.Around) : QString())
            .arg(command.WorldGraph.Radius)
            .arg(folder(command.WorldGraph.DataFolder));
    case Action::WorldLayout:
        return QStringLiteral("world layout%1 in %2")
            .arg(command.WorldLayout.Json ? QStringLiteral(", json") : QString())
            .arg(folder(command.WorldLayout.DataFolder));
    case Action::WorldPicture:
        // A missing land prints as "first", and the reduction is stored as the divisor: 1/64 is 64
        // and full size is 1, printed as 1/1.
        return QStringLiteral("world picture to %1, land %2, 1/%3%4 in %5")
            .arg(command.WorldPicture.Output)
            .arg(command.WorldPicture.Land ? QString::number(*command.WorldPicture.Land) : QStringLiteral("first"))
            .arg(command.WorldPicture.Reduction)
            .arg(command.WorldPicture.Plain ? QStringLiteral(", plain") : QString())
            .arg(folder(command.WorldPicture.DataFolder));
    case Action::Site:
        // The number is printed as stored, so 0 shows up when no --jobs was typed.
        return QStringLiteral("site to %1, jobs %2 in %3")
            .arg(command.Site.Output)
            .arg(command.Site.Jobs)
            .arg(folder(command.Site.DataFolder));
    case Action::PrintHelp:
        return QStringLiteral("help");
    case Action::PrintVersion:
        // Text is copied whole, including the newline at its end, which the version row therefore
        // has to state.
        return QStringLiteral("version: ") + command.Text;
    case Action::Refuse:
        return QStringLiteral("refused: ") + command.Text;
    }
    // Reached only for a value outside the cases above. The empty text matches no expected row, so
    // such a value fails the test.
    return {};
}

// Builds an argument list from a row's text, with the program's name in front as in argv. No
// quoting is understood, so a row cannot hold an argument with a space inside.
QStringList Arguments(const QString& spaceSeparated)
{
    // The first element takes the place of argv[0]; the row's own arguments start at index 1.
    QStringList arguments{QStringLiteral("mapviewer")};
    // Splitting an empty string gives one empty element, not none. Without this test the "nothing"
    // row would pass an empty folder name instead of no arguments. Empty parts are otherwise kept:
    // "--atlas " becomes "--atlas" and "", which the "empty folder name" row depends on.
    if (!spaceSeparated.isEmpty())
        arguments += spaceSeparated.split(QLatin1Char(' '));
    return arguments;
}

} // namespace

// Holds the fixture tree and the table-driven tests. Qt Test finds the private slots through the
// meta-object and calls a slot named X once for each row that X_data adds, so the two names must
// stay paired.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this by its name, once, before the other slots. If a check in it fails, the
    // tests are not run.
    void initTestCase();

    void accepted_data();
    void accepted();
    void refused_data();
    void refused();

    void startedProgramFolder_data();
    void startedProgramFolder();
    void currentFolderKeepsTheShellsName_data();
    void currentFolderKeepsTheShellsName();

private:
    // Removes the tree with all its contents when the test object is destroyed.
    QTemporaryDir root_;
    // Absolute path of <root>/here, set by initTestCase. It is passed to the parser as the current
    // folder, so the parser's rows do not depend on where the test was started.
    QString here_;
};

void CommandLineTest::initTestCase()
{
    // The name and version must be set before any row is parsed: the refusals are expected to
    // begin with "mapviewer: " and the version text to be "mapviewer 1.2.3" and a newline.
    QCoreApplication::setApplicationName(QStringLiteral("mapviewer"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    // <root>/here is the current folder of the parser's cases; the rest is
    // for the program's folder: a real executable in bin, a symlink to it in
    // the game's maps folder, a folder reached through a symlink, a plain
    // file and a folder named like the program.
    here_ = root_.filePath(QStringLiteral("here"));
    const QDir root(root_.path());
    // mkpath also makes the missing parents, so "here" and "game" need no entries of their own.
    // "here/-odd" is there for the row that names a folder starting with a dash.
    for (const char* folder : {"here/maps", "here/-odd", "bin", "game/maps", "plain", "dirs/mapviewer"})
        QVERIFY(root.mkpath(QString::fromLatin1(folder)));
    // The first argument is the target and the second the new link, so here/link points to
    // here/maps.
    QVERIFY(QFile::link(root_.filePath(QStringLiteral("here/maps")), root_.filePath(QStringLiteral("here/link"))));
    // Opening for writing is enough to create an empty file, and the destructor closes it. A file
    // made this way has no execute permission, which is what plain/mapviewer needs in order to be
    // passed over.
    for (const char* file : {"here/file.txt", "bin/mapviewer", "plain/mapviewer"}) {
        QFile f(root_.filePath(QString::fromLatin1(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Makes bin/mapviewer the one regular file here that counts as executable. Being empty does no
    // harm, since the tests only look for it and never start it.
    QVERIFY(QFile::setPermissions(root_.filePath(QStringLiteral("bin/mapviewer")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The links in the game's folder lead to bin, yet the rows below expect game/maps. That
    // difference shows whether the folder of the name used was returned or the folder of the file
    // it resolves to.
    QVERIFY(QFile::link(root_.filePath(QStringLiteral("bin/mapviewer")),
                        root_.filePath(QStringLiteral("game/maps/mapviewer"))));
    // A second name for game/maps. Rows that go through it expect <root>/linked back, so a result
    // with its links resolved would fail.
    QVERIFY(QFile::link(root_.filePath(QStringLiteral("game/maps")), root_.filePath(QStringLiteral("linked"))));
}

void CommandLineTest::accepted_data()
{
    // Columns are fetched by name in accepted(), so the strings here and there must agree.
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("expected"); // <here> stands for the current folder

    // No arguments at all is a valid call: window mode with no folder.
    QTest::newRow("nothing") << ""
                             << "window in (none)";
    QTest::newRow("dot") << "."
                         << "window in <here>";
    QTest::newRow("trailing slash") << "maps/"
                                    << "window in <here>/maps";
    // The path is made absolute and its dots are removed: ./maps/../maps/. ends up as <here>/maps.
    QTest::newRow("dots cleaned") << "./maps/../maps/."
                                  << "window in <here>/maps";
    // here/link leads to here/maps, but the name the user typed is kept, not the target's.
    QTest::newRow("symlink kept") << "link"
                                  << "window in <here>/link";
    // After -- a word starting with a dash is a folder name. Without the -- it would be read as an
    // option.
    QTest::newRow("name like an option after --") << "-- -odd"
                                                  << "window in <here>/-odd";

    // The -3 is taken as the value of --render although it looks like an option. The scale is 1
    // when none is given.
    QTest::newRow("render, negative map") << "--render -3 dungeon.png"
                                          << "render map -3 to dungeon.png at scale 1 in (none)";
    // Leading zeros are accepted and the number is read as decimal, so 007 is map 7. The folder
    // may come before the mode.
    QTest::newRow("render, every option") << "maps --render 007 out.png --scale 8 --plain"
                                          << "render map 7 to out.png at scale 8, plain in <here>/maps";
    // -32768 is the lowest 16-bit value, and an explicit scale of 1 gives the same result as the
    // default. The folder is still found after the options and their values.
    QTest::newRow("render, lowest map, folder last") << "--render -32768 a.png --scale 1 maps"
                                                     << "render map -32768 to a.png at scale 1 in <here>/maps";

    QTest::newRow("route, negative first") << "--route -3 5"
                                           << "route -3 to 5 in (none)";
    QTest::newRow("route, negative second, every option")
        << "--route 5 -3 --no-items --no-level-limits --json maps"
        << "route 5 to -3, no items, no level limits, json in <here>/maps";
    QTest::newRow("route, both ends of the range") << "--route 32767 -32768"
                                                   << "route 32767 to -32768 in (none)";

    QTest::newRow("atlas") << "--atlas"
                           << "atlas in (none)";
    // --json is accepted before the mode it belongs to, so whether it fits can be judged only once
    // the whole line is read.
    QTest::newRow("atlas, json first") << "--json --atlas ."
                                       << "atlas, json in <here>";
    // A long option is also taken with a single dash; -json is not split into the letters j, s, o
    // and n.
    QTest::newRow("json, one dash") << "--atlas -json"
                                    << "atlas, json in (none)";

    QTest::newRow("find, nothing more") << "--find monsters"
                                        << "find monsters in (none)";
    // Negative bounds are read as values and not as options, 40000 shows that experience is not
    // held to 16 bits, and the 0 for --min-hp has to survive as a real bound.
    QTest::newRow("find monsters, every filter, negative values")
        << "maps --kind 5,-1,other,0 --min-exp -5 --max-exp 40000 --min-hp 0 --max-hp 9 --guards --find monsters"
        << "find monsters, kinds 5,-1,0,other, exp -5..40000, hp 0..9, guards in <here>/maps";
    // Filters may be joined with = or follow a space, with one dash or two, and may stand on
    // either side of --find's other options. --max-level alone leaves the low end blank.
    QTest::newRow("find exits, every filter, = and one dash")
        << "--find=exits --to=-3 -item 7 --passable --max-level 20 --from -2 --no-items --no-level-limits --json ."
        << "find exits, to -3, items [7], passable, level ..20, from -2, no items, no level limits, json in <here>";
    // 99999 does not fit the 16-bit item numbers, so it is dropped from the list while the filter
    // itself stays on. The empty list means that an item was asked for; an absent filter would
    // mean that none was.
    QTest::newRow("find, an item no exit can need") << "--find exits --item 99999"
                                                    << "find exits, items [] in (none)";
    QTest::newRow("find hidden from a map") << "--find hidden --from 3"
                                            << "find hidden, from 3 in (none)";
    // The unknown subject would be refused by itself, but a request for help is answered first.
    QTest::newRow("find, help wins") << "--find dragons --help"
                                     << "help";
    // A refusal in the accepted table: Describe also prints refusals, and here the whole message
    // is compared. The point is that --find after -- is a folder name, so no search is started.
    QTest::newRow("find as a folder name after --") << "-- --find"
                                                    << "refused: mapviewer: no such folder: '--find'";
    // Qt's own options pass to QApplication in window mode; their values are
    // never taken for the folder, nor a folder for their value.
    QTest::newRow("restored session") << "-session 1a2b_3c maps"
                                      << "window in <here>/maps, Qt -session 1a2b_3c";
    // The folder is found on either side of a Qt option and its value.
    QTest::newRow("session, folder first") << "maps -session 1a2b"
                                           << "window in <here>/maps, Qt -session 1a2b";
    // maps exists as a folder, but it follows an option that takes a value, so the session gets it
    // and no folder is left.
    QTest::newRow("session value like a folder") << "-session maps"
                                                 << "window in (none), Qt -session maps";
    // Each option here is followed by a separate value. If one were missing from the parser's
    // list, its value would be taken for a folder or the option refused. The final dot is the only
    // word left over, so it is the folder.
    QTest::newRow("every valued option") << "-style fusion -platform offscreen -display :1 -stylesheet a.qss "
                                            "-qwindowgeometry 10x10 -qwindowtitle T -qwindowicon i.png "
                                            "-platformpluginpath p -platformtheme t -plugin q -geometry 5x5 "
                                            "-title T -icon i -name n -visual 33 ."
                                         << "window in <here>, Qt -style fusion -platform offscreen -display :1 "
                                            "-stylesheet a.qss -qwindowgeometry 10x10 -qwindowtitle T "
                                            "-qwindowicon i.png -platformpluginpath p -platformtheme t -plugin q "
                                            "-geometry 5x5 -title T -icon i -name n -visual 33";
    // Neither a flag nor an option joined to its value by = uses up the next word, so maps after
    // the last one is still the folder.
    QTest::newRow("flags and joined values") << "-reverse -widgetcount -nograb -dograb -sync -testability "
                                                "-style=fusion -stylesheet=a.qss -qmljsdebugger=port:1 maps"
                                             << "window in <here>/maps, Qt -reverse -widgetcount -nograb -dograb "
                                                "-sync -testability -style=fusion -stylesheet=a.qss "
                                                "-qmljsdebugger=port:1";
    // The options are handed on as typed, with both dashes.
    QTest::newRow("two dashes, as Qt reads them") << "--style fusion --reverse"
                                                  << "window in (none), Qt --style fusion --reverse";
    // --atlas is the window title here: the word after a valued option is its value even when it
    // is the name of a mode.
    QTest::newRow("value like an option") << "-qwindowtitle --atlas"
                                          << "window in (none), Qt -qwindowtitle --atlas";

    QTest::newRow("world graph") << "--world-graph w.svg"
                                 << "world graph to w.svg, radius 2 in (none)";
    // A lone dash is accepted as the output name and is not looked up as a folder or an option.
    QTest::newRow("world graph around a map, to standard output")
        << "maps --world-graph - --around -3 --radius 5"
        << "world graph to -, around -3, radius 5 in <here>/maps";
    QTest::newRow("world layout") << "--world-layout maps"
                                  << "world layout in <here>/maps";
    QTest::newRow("world layout, json") << "--json --world-layout"
                                        << "world layout, json in (none)";
    QTest::newRow("world picture") << "--world-picture w.png"
                                   << "world picture to w.png, land first, 1/1 in (none)";
    // On a picture, --scale takes a fraction and only its divisor is kept: 1/64 gives 64. With
    // --render the same option is a whole factor from 1 to 8.
    QTest::newRow("world picture, every option") << "maps --world-picture w.png --land -3 --scale 1/64 --plain"
                                                 << "world picture to w.png, land -3, 1/64, plain in <here>/maps";
    // Full size is written 1. The form 1/1 is refused in the other table, though it would mean the
    // same.
    QTest::newRow("world picture, scale 1") << "--world-picture w.png --scale 1"
                                            << "world picture to w.png, land first, 1/1 in (none)";
    // 0 marks that no number of jobs was given. It cannot be typed: the refused rows show that
    // --jobs takes 1 to 256.
    QTest::newRow("site") << "--site out"
                          << "site to out, jobs 0 in (none)";
    QTest::newRow("site, jobs, folder last") << "--site out --jobs 3 maps"
                                             << "site to out, jobs 3 in <here>/maps";

    QTest::newRow("help") << "--help"
                          << "help";
    // Help is also given in the presence of a Qt option, which a mode without a window would
    // refuse.
    QTest::newRow("help with a Qt option") << "-style fusion --help"
                                           << "help";
    QTest::newRow("help, short") << "-h"
                                 << "help";
    QTest::newRow("help before a mode") << "--atlas --help"
                                        << "help";
    QTest::newRow("version") << "--version"
                             << "version: mapviewer 1.2.3\n";
}

void CommandLineTest::accepted()
{
    QFETCH(QString, arguments);
    QFETCH(QString, expected);
    // The current folder is passed in, so the process never has to change to it.
    const CommandLine command = ParseCommandLine(Arguments(arguments), here_);
    // replace works in place, so it is applied to a copy and the fetched text stays as it was.
    // Comparing one line of text checks all the printed fields at once and shows them in the
    // failure message.
    QCOMPARE(Describe(command), QString(expected).replace(QStringLiteral("<here>"), here_));
}

void CommandLineTest::refused_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("reason");

    // The dashes are left out of the name in the message.
    QTest::newRow("unknown option") << "--bogus"
                                    << "unknown option 'bogus'";
    // With no option before it to take it as a value, -3 is read as an option called 3. After
    // --render or --route the same word is a map number.
    QTest::newRow("negative number alone") << "-3"
                                           << "unknown option '3'";
    QTest::newRow("two folders") << "maps maps"
                                 << "one folder at most";
    QTest::newRow("missing folder") << "nowhere"
                                    << "no such folder: 'nowhere'";
    // The trailing space matters: it makes an empty second argument, which is refused as a folder
    // name instead of being ignored.
    QTest::newRow("empty folder name") << "--atlas "
                                       << "no such folder: ''";
    QTest::newRow("file as folder") << "file.txt"
                                    << "not a folder: 'file.txt'";

    QTest::newRow("render without values") << "--render"
                                           << "--render needs a map number and an output file";
    QTest::newRow("render without output") << "--render 5"
                                           << "--render needs a map number and an output file";
    // The second value after --render is taken whatever it is, and then refused because it looks
    // like an option. Otherwise a forgotten file name would lead to a picture written to a file
    // called --plain.
    QTest::newRow("render, output lost") << "--render 5 --plain"
                                         << "not an output file: '--plain'";
    QTest::newRow("render, words") << "--render x out.png"
                                   << "not a map number: 'x'";
    // One past the top of the 16-bit range; the next row is one past the bottom. Cut down to 16
    // bits, 32768 would become -32768 and draw another map.
    QTest::newRow("render, above 16 bits") << "--render 32768 out.png"
                                           << "not a map number: '32768'";
    QTest::newRow("render, below 16 bits") << "--render -32769 out.png"
                                           << "not a map number: '-32769'";
    // Too big for 32 bits as well, so a conversion that wraps before the range is checked would be
    // caught here.
    QTest::newRow("render, above 32 bits") << "--render 99999999999 out.png"
                                           << "not a map number: '99999999999'";
    QTest::newRow("render, plus sign") << "--render +5 out.png"
                                       << "not a map number: '+5'";
    QTest::newRow("render, fraction") << "--render 1.5 out.png"
                                      << "not a map number: '1.5'";
    QTest::newRow("render, minus alone") << "--render - out.png"
                                         << "not a map number: '-'";
    // --render takes two values and = can carry only one, so this form gets its own message.
    // --find, which takes one, accepts the = form.
    QTest::newRow("render, with =") << "--render=5 out.png"
                                    << "--render takes its two values after spaces";
    QTest::newRow("render twice") << "--render 1 a.png --render 2 b.png"
                                  << "--render is given twice";
    // 0 and 9 lie just outside the range of 1 to 8, and 2x has a valid number in front of text
    // that does not belong. addRow puts the value in the row's name, so a failure shows which one
    // it was.
    for (const char* scale : {"0", "9", "-1", "x", "2x"})
        QTest::addRow("scale %s", scale) << QStringLiteral("--render 1 a.png --scale %1").arg(scale)
                                         << QStringLiteral("--scale takes 1 to 8, not '%1'").arg(scale);
    QTest::newRow("scale without value") << "--render 1 a.png --scale"
                                         << "missing value after '--scale'";
    QTest::newRow("scale without render") << "--scale 2"
                                          << "--scale and --plain go with --render";
    // The option fits neither --atlas nor a line without a mode, and both get the same message.
    QTest::newRow("plain without render") << "--plain --atlas"
                                          << "--scale and --plain go with --render";

    // 2 is valid with --render but not here. 1/3 is not one of the halvings, 1/128 is one step
    // past the smallest, and 1/1 and 1/02 are refused for their spelling although their values
    // would be in range.
    for (const char* scale : {"2", "1/3", "1/128", "0", "1/1", "1/02", "0.5"})
        QTest::addRow("world picture, scale '%s'", scale)
            << QStringLiteral("--world-picture w.png --scale %1").arg(scale)
            << QStringLiteral("--scale takes 1, 1/2, 1/4 ... 1/64 with --world-picture, not '%1'").arg(scale);
    QTest::newRow("world picture, no file") << "--world-picture"
                                            << "missing value after '--world-picture'";
    QTest::newRow("world picture, file lost") << "--world-picture --plain"
                                              << "not an output file: '--plain'";
    QTest::newRow("land, not a number") << "--world-picture w.png --land x"
                                        << "not a map number: 'x'";
    QTest::newRow("land without picture") << "--world-layout --land 3"
                                          << "--land goes with --world-picture";
    // Any two modes together give this one message, so the rows below differ only in the pair and
    // in the order in which the two are typed.
    QTest::newRow("world layout and picture") << "--world-layout --world-picture w.png"
                                              << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                                 "--world-picture and --site go one at a time";
    QTest::newRow("world layout with atlas") << "--world-layout --atlas"
                                             << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                                "--world-picture and --site go one at a time";
    QTest::newRow("world picture with render") << "--render 1 a.png --world-picture w.png"
                                               << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                                  "--world-picture and --site go one at a time";
    QTest::newRow("site with world picture") << "--site out --world-picture w.png"
                                             << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                                "--world-picture and --site go one at a time";
    QTest::newRow("site with find") << "--find monsters --site out"
                                    << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                       "--world-picture and --site go one at a time";
    // As with --render, the next word is taken as the value and refused for looking like an
    // option, here with the wording for a folder.
    QTest::newRow("site, folder lost") << "--site --jobs"
                                       << "not an output folder: '--jobs'";
    QTest::newRow("jobs without site") << "--atlas --jobs 2"
                                       << "--jobs goes with --site";
    // 0 and 257 are the nearest values outside 1 to 256. Typing 0 is refused even though the
    // parser stores 0 when the option is absent.
    for (const char* jobs : {"0", "-1", "x", "257", "2.5"})
        QTest::addRow("site, jobs '%s'", jobs) << QStringLiteral("--site out --jobs %1").arg(jobs)
                                               << QStringLiteral("--jobs takes 1 to 256, not '%1'").arg(jobs);
    // With a mode that opens no window, Qt's options are refused, and the bracketed part tells the
    // user why a real Qt option was not accepted.
    QTest::newRow("site, Qt option") << "--site out -style fusion"
                                     << "unknown option '-style' (Qt's options go with the window only)";
    QTest::newRow("json with world picture") << "--world-picture w.png --json"
                                             << "--json goes with --route, --atlas, --find or --world-layout";
    QTest::newRow("world layout, Qt option") << "--world-layout -style fusion"
                                             << "unknown option '-style' (Qt's options go with the window only)";

    QTest::newRow("route without values") << "--route"
                                          << "--route needs two map numbers";
    QTest::newRow("route with one value") << "--route 1"
                                          << "--route needs two map numbers";
    QTest::newRow("route, first not a number") << "--route x 1"
                                               << "not a map number: 'x'";
    // 40000 is above 32767, so the second number is held to the same range as the first.
    QTest::newRow("route, second not a number") << "--route 1 40000"
                                                << "not a map number: '40000'";
    // Without --find the message names both options. With --find but no --from, the wording is
    // about the one option that was typed.
    QTest::newRow("no items without route") << "--no-items"
                                            << "--no-items and --no-level-limits go with --route or --find --from";
    QTest::newRow("no level limits with atlas") << "--atlas --no-level-limits"
                                                << "--no-items and --no-level-limits go with --route or --find --from";
    QTest::newRow("json alone") << "--json"
                                << "--json goes with --route, --atlas, --find or --world-layout";
    QTest::newRow("json with render") << "--render 1 a.png --json"
                                      << "--json goes with --route, --atlas, --find or --world-layout";

    QTest::newRow("find without a subject") << "--find"
                                            << "--find needs a value";
    QTest::newRow("find, unknown subject") << "--find dragons"
                                           << "unknown kind of search: 'dragons' (monsters, exits or hidden)";
    QTest::newRow("find, a word for a number") << "--find monsters --min-exp lots"
                                               << "--min-exp takes a whole number, not 'lots'";
    QTest::newRow("find, a fraction") << "--find monsters --max-hp 1.5"
                                      << "--max-hp takes a whole number, not '1.5'";
    QTest::newRow("find, a word for an item") << "--find exits --item key"
                                              << "--item takes a whole number, not 'key'";
    QTest::newRow("find, a word for a kind") << "--find monsters --kind 5,elf"
                                             << "not a monster kind: 'elf' (a number or other)";
    // Splitting "5," at the comma leaves an empty second part, which is refused instead of being
    // skipped or read as 0.
    QTest::newRow("find, an empty kind") << "--find monsters --kind 5,"
                                         << "not a monster kind: ''";
    QTest::newRow("find, map out of range") << "--find exits --to 40000"
                                            << "not a map number: '40000'";
    QTest::newRow("find, start not a number") << "--find hidden --from x"
                                              << "not a map number: 'x'";
    QTest::newRow("find, a value missing at the end") << "--find monsters --from"
                                                      << "--from needs a value";
    // A switch joined to a value is refused, so --guards=1 is not taken as on, nor --guards=0
    // quietly as on too.
    QTest::newRow("find, a flag with a value") << "--find monsters --guards=1"
                                               << "--guards takes no value";
    // A second --kind neither replaces nor extends the first; several kinds go in one list with
    // commas.
    QTest::newRow("find, given twice") << "--find monsters --kind 1 --kind 2"
                                       << "--kind is given twice";
    // Each filter belongs to one subject. This and the next two rows check that a filter of
    // another subject is refused instead of having no effect.
    QTest::newRow("find, exit filter on monsters") << "--find monsters --to 3"
                                                   << "--to does not go with --find monsters";
    QTest::newRow("find, monster filter on exits") << "--find exits --guards"
                                                   << "--guards does not go with --find exits";
    QTest::newRow("find, filters on hidden objects") << "--find hidden --max-level 3"
                                                     << "--max-level does not go with --find hidden";
    QTest::newRow("find, route options without a start") << "--find exits --no-items"
                                                         << "--no-items goes with --from";
    QTest::newRow("find, unknown option") << "--find exits --bogus"
                                          << "unknown option 'bogus'";
    QTest::newRow("find and atlas") << "--find exits --atlas"
                                    << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                       "--world-picture and --site go one at a time";
    QTest::newRow("find and route") << "--route 1 2 --find exits"
                                    << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                       "--world-picture and --site go one at a time";
    // Without a window Qt's options would do nothing: refused as unknown.
    QTest::newRow("atlas with a session") << "--atlas -session 1a2b"
                                          << "unknown option '-session' (Qt's options go with the window only)";
    // Qt options are quoted with their dashes and any joined value, exactly as typed. An unknown
    // option such as --bogus is quoted by its bare name.
    QTest::newRow("route with a style") << "-style=fusion --route 1 2"
                                        << "unknown option '-style=fusion'";
    QTest::newRow("render with a platform") << "--render 1 a.png -platform offscreen"
                                            << "unknown option '-platform'";
    QTest::newRow("atlas with reverse") << "--reverse --atlas"
                                        << "unknown option '--reverse'";
    // Window mode accepts -session, but nothing follows it to be its value. The folder before it
    // is not used in its place.
    QTest::newRow("session without value") << "maps -session"
                                           << "-session needs a value";
    QTest::newRow("world graph with a style") << "--world-graph w.svg -style fusion"
                                              << "unknown option '-style' (Qt's options go with the window only)";
    QTest::newRow("find with a session") << "--find exits -session 1a2b"
                                         << "unknown option '-session' (Qt's options go with the window only)";
    QTest::newRow("json with the world graph") << "--world-graph w.svg --json"
                                               << "--json goes with --route, --atlas, --find or --world-layout";
    QTest::newRow("world graph and atlas") << "--atlas --world-graph w.svg"
                                           << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                              "--world-picture and --site go one at a time";
    QTest::newRow("world graph and find") << "--find exits --world-graph w.svg"
                                          << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                             "--world-picture and --site go one at a time";
    QTest::newRow("lands without the graph") << "--world-layout --lands"
                                             << "--lands goes with --world-graph";

    QTest::newRow("render and route") << "--render 1 a.png --route 1 2"
                                      << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                         "--world-picture and --site go one at a time";
    QTest::newRow("route and atlas") << "--atlas --route 1 2"
                                     << "--render, --route, --atlas, --find, --world-graph, --world-layout, "
                                        "--world-picture and --site go one at a time";
}

void CommandLineTest::refused()
{
    // Both columns are fetched before anything is parsed; reason holds the start of the message
    // without the program's name.
    QFETCH(QString, arguments);
    QFETCH(QString, reason);
    const CommandLine command = ParseCommandLine(Arguments(arguments), here_);
    // Checked first: Text also carries the version, so the message means something only once the
    // action is known to be Refuse.
    QCOMPARE(command.Do, Action::Refuse);
    // Only the start is compared, so a row may leave off the end of a message, as several of the
    // Qt option rows do. On failure the full text is shown.
    QVERIFY2(command.Text.startsWith(QStringLiteral("mapviewer: ") + reason), qPrintable(command.Text));
    // A refusal is a single line and carries no newline at its end, unlike the version text.
    QVERIFY(!command.Text.contains(QLatin1Char('\n')));
}

void CommandLineTest::startedProgramFolder_data()
{
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("currentFolder");
    QTest::addColumn<QString>("expected"); // <root> stands for the fixture; empty: none

    // The file is a link into bin, but the answer is the folder that holds the link, so a link
    // placed beside the maps finds them.
    QTest::newRow("symlink by its absolute name") << "<root>/game/maps/mapviewer"
                                                  << ""
                                                  << "/"
                                                  << "<root>/game/maps";
    // A name with a slash is taken relative to the current folder; PATH plays no part.
    QTest::newRow("symlink from its folder") << "./mapviewer"
                                             << ""
                                             << "<root>/game/maps"
                                             << "<root>/game/maps";
    QTest::newRow("relative name") << "maps/mapviewer"
                                   << ""
                                   << "<root>/game"
                                   << "<root>/game/maps";
    QTest::newRow("through a symlinked folder") << "<root>/linked/mapviewer"
                                                << ""
                                                << "/"
                                                << "<root>/linked";
    QTest::newRow("dots cleaned") << "<root>/game/../game/maps/./mapviewer"
                                  << ""
                                  << "/"
                                  << "<root>/game/maps";
    QTest::newRow("slash, nothing there") << "<root>/none/mapviewer"
                                          << ""
                                          << "/"
                                          << "";
    // plain/mapviewer exists but has no execute permission, so it cannot be the program that was
    // started.
    QTest::newRow("slash, not executable") << "<root>/plain/mapviewer"
                                           << ""
                                           << "/"
                                           << "";

    // Goes through the entries in turn: none does not exist, plain holds a file that is not
    // executable, dirs holds a folder of that name, and linked holds the program. bin would match
    // as well but comes later. The result is the entry as written, not the folder it links to.
    QTest::newRow("PATH, first folder holding an executable")
        << "mapviewer"
        << "<root>/none:<root>/plain:<root>/dirs:<root>/linked:<root>/bin"
        << "/"
        << "<root>/linked";
    // Both folders hold the program. A bare name is looked up in PATH alone, so the current folder
    // loses.
    QTest::newRow("PATH before the current folder") << "mapviewer"
                                                    << "<root>/bin"
                                                    << "<root>/game/maps"
                                                    << "<root>/bin";
    // Relative entries count from the current folder. From <root>/game, plain leads nowhere and
    // maps leads to game/maps.
    QTest::newRow("PATH, relative entry") << "mapviewer"
                                          << "plain:maps"
                                          << "<root>/game"
                                          << "<root>/game/maps";
    // The two colons enclose an empty entry, which stands for the current folder and is reached
    // before bin.
    QTest::newRow("PATH, empty entry is the current folder") << "mapviewer"
                                                             << "<root>/plain::<root>/bin"
                                                             << "<root>/game/maps"
                                                             << "<root>/game/maps";
    QTest::newRow("PATH without it") << "mapviewer"
                                     << "<root>/plain:<root>/dirs"
                                     << "<root>/bin"
                                     << "";
    // An empty PATH as a whole is not one empty entry: the current folder holds the program here
    // and still is not returned.
    QTest::newRow("no PATH") << "mapviewer"
                             << ""
                             << "<root>/bin"
                             << "";
    // Without a name there is nothing to look for, even though PATH and the current folder would
    // both match.
    QTest::newRow("no argv[0]") << ""
                                << "<root>/bin"
                                << "<root>/bin"
                                << "";
}

void CommandLineTest::startedProgramFolder()
{
    QFETCH(QString, argv0);
    QFETCH(QString, path);
    QFETCH(QString, currentFolder);
    QFETCH(QString, expected);
    // Takes its text by value, because replace changes the string it is called on. It serves the
    // expected column too, where an empty string stays empty.
    const auto rooted = [this](QString text) { return text.replace(QStringLiteral("<root>"), root_.path()); };
    const std::optional<QString> folder = StartedProgramFolder(rooted(argv0), rooted(path), rooted(currentFolder));
    // No folder becomes an empty string, which is how the rows write it.
    QCOMPARE(folder.value_or(QString()), rooted(expected));
}

void CommandLineTest::currentFolderKeepsTheShellsName_data()
{
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<bool>("kept"); // else the resolved name

    // The test stands in <root>/linked, so this name and the resolved one below both lead to the
    // current folder and are both accepted as given.
    QTest::newRow("symlinked name") << "<root>/linked" << true;
    QTest::newRow("resolved name") << "<root>/game/maps" << true;
    // A valid absolute path, but to a different folder, as when the variable is out of date. The
    // resolved name is used instead.
    QTest::newRow("another folder") << "<root>/bin" << false;
    QTest::newRow("relative") << "linked" << false;
    // This leads to the right folder and is turned down for its form alone: a name with a . or ..
    // part is not kept.
    QTest::newRow("with a dot") << "<root>/linked/." << false;
    QTest::newRow("with dot-dot") << "<root>/game/../linked" << false;
    QTest::newRow("unset") << "" << false;
}

void CommandLineTest::currentFolderKeepsTheShellsName()
{
    QFETCH(QString, pwd);
    QFETCH(bool, kept);
    pwd.replace(QStringLiteral("<root>"), root_.path());
    // Remembered so that the process can go back; the current folder is shared by the whole
    // process, not only by this test.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root_.filePath(QStringLiteral("linked"))));
    // Asked for after the move, so it is the system's own name for the folder reached through the
    // link, which is what a rejected pwd must fall back to.
    const QString resolved = QDir::currentPath();
    // CurrentFolder is given only the shell's name, so it has to be called while the process
    // stands in the folder. The name is encoded to bytes, the form an environment variable has.
    const QString folder = CurrentFolder(QFile::encodeName(pwd));
    // Goes back before the comparison, because a failing QCOMPARE returns from the function at
    // once and would leave later tests in the wrong folder.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(folder, kept ? pwd : resolved);
}

// Makes a QCoreApplication and no GUI one, so these tests need no display. The generated file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
