/*
 * Turns the argument list into a CommandLine: one action with its request filled and
 * range-checked, or a refusal with its reason. A search goes to ParseFindCommandLine, which takes
 * out its own options and calls back here with the rest. Otherwise a first pass lifts out Qt's
 * options and the value pairs of --render and --route, and QCommandLineParser reads what remains.
 * The checks then run from general to particular: help and version, one mode at most, options that
 * fit the mode, the folder, and last the mode's own values. The first check that fails ends the
 * parse.
 */
#include "app/command_line.h"

#include "app/command_output.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace mapview {

namespace {

// Translated where it is printed, once the language is known.
// clang-format off
const char* const kHelp = QT_TRANSLATE_NOOP("CommandLine",
                   "Usage: mapviewer [FOLDER]\n"
                   "       mapviewer [FOLDER] --render N OUT [--scale S] [--plain]\n"
                   "       mapviewer [FOLDER] --route FROM TO [--no-items] [--no-level-limits] [--json]\n"
                   "       mapviewer [FOLDER] --atlas [--json]\n"
                   "       mapviewer [FOLDER] --find monsters|exits|hidden [filters]\n"
                   "                 [--from N [--no-items] [--no-level-limits]] [--json]\n"
                   "       mapviewer [FOLDER] --world-graph OUT [--lands] [--around N] [--radius R]\n"
                   "       mapviewer [FOLDER] --world-layout [--json]\n"
                   "       mapviewer [FOLDER] --world-picture OUT [--land N] [--scale S] [--plain]\n"
                   "       mapviewer [FOLDER] --site OUT_DIR [--jobs N]\n"
                   "\n"
                   "Shows the maps of a game's map folder in a window, or answers from them on\n"
                   "the command line without one.\n"
                   "\n"
                   "FOLDER is the map folder; the items are read from tga/items beside it. Without\n"
                   "FOLDER, the first of these that holds maps: the current folder (the window\n"
                   "skips it), the folder the program was started from (where the symlink or copy\n"
                   "that was started lies, or where PATH found it), the folder the window opened\n"
                   "last. Without FOLDER, the command-line modes refuse a folder without maps.\n"
                   "\n"
                   "  --render N OUT      write map N with its marks to the PNG file OUT\n"
                   "  --scale S           draw each map pixel as an S x S block, S from 1 to 8\n"
                   "                      (default 1)\n"
                   "  --plain             write the picture without marks\n"
                   "  --route FROM TO     print the way through the fewest exits from map FROM\n"
                   "                      to map TO\n"
                   "  --no-items          use only exits that need no item\n"
                   "  --no-level-limits   use only exits without a level restriction\n"
                   "  --atlas             print every map with its figures, tab-separated\n"
                   "  --find WHAT         print the monsters, exits or hidden objects of every\n"
                   "                      map, one a line: map, index in its file, x, y, the\n"
                   "                      record's figures, steps from --from\n"
                   "  --kind K[,K...]     monsters of these kinds; other: kinds without a figure\n"
                   "  --min-exp E, --max-exp E, --min-hp H, --max-hp H\n"
                   "                      monsters with experience or HP in range (inclusive)\n"
                   "  --guards            guards only\n"
                   "  --to M              exits to map M\n"
                   "  --item N            exits that need item N\n"
                   "  --passable          exits that need no item and have no level limit\n"
                   "  --max-level L       exits with a level limit up to L, or none\n"
                   "  --from N            nearest first, counting exits from map N (with\n"
                   "                      --no-items and --no-level-limits as for --route)\n"
                   "  --json              print the route, the atlas or the results as JSON\n"
                   "  --world-graph OUT   write the maps and the exits joining them, laid out, to\n"
                   "                      OUT: .dot, .svg or .png (- for DOT on standard output)\n"
                   "  --lands             a node per land (maps joined at their edges, as\n"
                   "                      --world-layout prints them) and an edge per pair of\n"
                   "                      lands joined by other exits\n"
                   "  --around N          only the maps within R exits of map N, either way; with\n"
                   "                      --lands, the lands within R joins of map N's land\n"
                   "  --radius R          R from 1 to 5 (default 2)\n"
                   "  --world-layout      print where each map lies in its land, the maps joined\n"
                   "                      at their edges by exits: land, map, x, y, width, height;\n"
                   "                      then the conflicting exits and overlapping maps\n"
                   "  --world-picture OUT write a land, every map at its place with its marks, to\n"
                   "                      the PNG file OUT; --scale S is 1, 1/2, 1/4 ... 1/64 here,\n"
                   "                      each pixel the mean of an S-wide square\n"
                   "  --land N            the land that holds map N (default: the largest)\n"
                   "  --site OUT_DIR      write the world as a static website (pages, data, map\n"
                   "                      pictures and zoomable tiles of every land) into OUT_DIR;\n"
                   "                      a second run redoes only what the game files changed\n"
                   "  --jobs N            draw with N threads (default: one per core)\n"
                   "  -h, --help          print this help\n"
                   "  -v, --version       print the version\n"
                   "\n"
                   "Qt's own options (-style S, -platform P, -session ID and the like) go to the\n"
                   "window; the command-line modes refuse them.\n"
                   "\n"
                   "Map numbers are whole numbers from -32768 to 32767, negative ones written as\n"
                   "they are (--render -3 dungeon.png). Exit status: 0 done, 1 no route or no\n"
                   "result, 2 bad arguments, a map the world does not know, or a failure.\n");
// clang-format on

// "Unknown option 'x'." reads as our own messages do: "unknown option 'x'".
QString AsClause(QString sentence)
{
    if (sentence.endsWith(QLatin1Char('.')))
        sentence.chop(1);
    // A text of "." alone is empty once its full stop is cut, and sentence[0] would then be out of
    // range.
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toLower();
    return sentence;
}

// The options QGuiApplication, QApplication and the X11 platform take out of
// the arguments in Qt 6.4. A desktop session restores a Qt program with
// "-session ID", and users pass "-style" and "-platform" to any Qt program.
struct QtOption {
    // Written without dashes: FindQtOption strips one or two from the argument before it compares.
    QLatin1StringView Name;
    // True when the value is the next argument; ParseCommandLine then takes two arguments instead
    // of one.
    bool TakesValue;
};
// Names are compared whole and with their case. An option that is in neither this table nor
// kQtJoinedOptions goes on to QCommandLineParser and is refused there as unknown; "-platform=xcb"
// ends that way, since only "platform" on its own matches.
constexpr QtOption kQtOptions[] = {
    {QLatin1StringView("platform"), true},
    {QLatin1StringView("platformpluginpath"), true},
    {QLatin1StringView("platformtheme"), true},
    {QLatin1StringView("plugin"), true},
    {QLatin1StringView("qwindowgeometry"), true},
    {QLatin1StringView("qwindowtitle"), true},
    {QLatin1StringView("qwindowicon"), true},
    {QLatin1StringView("geometry"), true},
    {QLatin1StringView("title"), true},
    {QLatin1StringView("icon"), true},
    {QLatin1StringView("session"), true},
    {QLatin1StringView("style"), true},
    {QLatin1StringView("stylesheet"), true},
    {QLatin1StringView("display"), true},
    {QLatin1StringView("name"), true},
    {QLatin1StringView("visual"), true},
    {QLatin1StringView("reverse"), false},
    {QLatin1StringView("testability"), false},
    {QLatin1StringView("widgetcount"), false},
    {QLatin1StringView("nograb"), false},
    {QLatin1StringView("dograb"), false},
    {QLatin1StringView("sync"), false},
};
// Written "-style=fusion"; Qt takes no other option in that form.
constexpr QLatin1StringView kQtJoinedOptions[] = {QLatin1StringView("style="), QLatin1StringView("stylesheet="),
                                                  QLatin1StringView("qmljsdebugger=")};

// The Qt option argument names, or nothing. Qt reads "--session" as
// "-session" too.
const QtOption* FindQtOption(const QString& argument)
{
    // Folders and other plain words leave here. A lone "-" goes on with an empty name, which
    // matches no entry and no prefix.
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    // A view into argument, so nothing is copied; it is used only inside this function.
    const QStringView name = QStringView(argument).sliced(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const QtOption& option : kQtOptions) {
        if (name == option.Name)
            return &option;
    }
    // One entry stands for all joined forms. It takes no further value, since "-style=fusion"
    // already holds its own, and it is static so that the pointer handed out outlives the call.
    // Its Name is empty: the caller may rely on TakesValue only.
    static constexpr QtOption joined{QLatin1StringView(), false};
    for (QLatin1StringView prefix : kQtJoinedOptions) {
        if (name.startsWith(prefix))
            return &joined;
    }
    return nullptr;
}

} // namespace

// Shared so that both parsers refuse in the same words: ParseCommandLine when it counts two modes,
// ParseFindCommandLine when another mode is left beside --find.
QString OneModeAtATime()
{
    return CommandLineText::tr("--render, --route, --atlas, --find, --world-graph, --world-layout, --world-picture "
                               "and --site go one at a time");
}

// Takes the option as the user wrote it, dashes included. Callers pass the first entry of
// QtOptions, which is an option and not a value, because the option is appended before its value.
QString QtOptionWithoutWindow(const QString& option)
{
    return CommandLineText::tr("unknown option %1 (Qt's options go with the window only)").arg(Quoted(option));
}

// Each request carries its own copy of the folder, because a mode is run from its request alone,
// as RunFind is. A request type added to CommandLine needs a line here too, or it would miss the
// folder the user gave. ParseCommandLine calls this only when FOLDER was given, so DataFolder
// stays unset otherwise.
void CommandLine::setDataFolder(const QString& folder)
{
    DataFolder = folder;
    Render.DataFolder = folder;
    Route.DataFolder = folder;
    Atlas.DataFolder = folder;
    Find.DataFolder = folder;
    WorldGraph.DataFolder = folder;
    WorldLayout.DataFolder = folder;
    WorldPicture.DataFolder = folder;
    Site.DataFolder = folder;
}

CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder)
{
    // The two parsers call each other, but only one level deep: ParseFindCommandLine removes
    // --find and its value before it passes the rest back, so this test fails the second time.
    if (AsksToFind(arguments))
        return ParseFindCommandLine(arguments, currentFolder);
    CommandLine command;
    // Marks the command built so far and returns a copy of it. Fields filled before the refusal,
    // such as QtOptions, stay in it; for a refusal only Do and Text count.
    const auto refuse = [&command](const QString& reason) {
        command.Do = Action::Refuse;
        command.Text = QStringLiteral("mapviewer: ") + reason;
        return command;
    };

    // The parser would take "-3" for an option, so the two values after
    // --render and --route are taken here, before it sees the rest.
    QStringList rest{arguments.value(0)};
    // Being set also means that the mode was asked for. Once set, each list holds exactly two
    // texts, so at(0) and at(1) below are within range.
    std::optional<QStringList> renderValues;
    std::optional<QStringList> routeValues;
    // Starts after the program's name. The two values of --render and --route are skipped over
    // without being looked at, so in "--render 5 -style" the word "-style" is taken as the output
    // file, not as a Qt option, and is refused later for its dash.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The "--" itself is kept, so that the parser also reads what follows as plain arguments:
        // "-- -maps" names a folder called "-maps".
        if (argument == QLatin1String("--")) {
            rest += arguments.sliced(i);
            break;
        }
        if (const QtOption* option = FindQtOption(argument)) {
            // Checked before the slice below, which would otherwise reach past the end of the list
            // when "-session" is the last argument.
            if (option->TakesValue && i + 1 >= arguments.size())
                return refuse(CommandLineText::tr("%1 needs a value").arg(argument));
            // "-session 1a2b" adds both words and moves i on by one more, so that "1a2b" is not
            // taken for the folder; "-reverse" adds one word.
            command.QtOptions += arguments.sliced(i, option->TakesValue ? 2 : 1);
            i += option->TakesValue ? 1 : 0;
            continue;
        }
        const bool render = argument == QLatin1String("--render");
        if (!render && argument != QLatin1String("--route")) {
            // An equals sign leaves room for one value, and these modes need two. Caught here,
            // "--render=5" gets a message that tells how to write it; section() cuts the argument
            // down to "--render". Left to the parser, it would only be an unknown option.
            if (argument.startsWith(QLatin1String("--render=")) || argument.startsWith(QLatin1String("--route=")))
                return refuse(
                    CommandLineText::tr("%1 takes its two values after spaces").arg(argument.section('=', 0, 0)));
            rest += argument;
            continue;
        }
        // A reference to the mode's own list, so the test for a repeat and the assignment below
        // serve both modes.
        std::optional<QStringList>& values = render ? renderValues : routeValues;
        if (values)
            return refuse(CommandLineText::tr("%1 is given twice").arg(argument));
        // With "mapviewer --render 5" the size is 3 and i is 1: 1 + 2 reaches the size, so the
        // second value is lacking.
        if (i + 2 >= arguments.size()) {
            return refuse(render ? CommandLineText::tr("--render needs a map number and an output file")
                                 : CommandLineText::tr("--route needs two map numbers"));
        }
        values = arguments.sliced(i + 1, 2);
        // Skips the two values; the loop's own step then leaves the last of them behind.
        i += 2;
    }

    QCommandLineParser parser;
    // No option has a one-letter form to run together, so "-json" is --json.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Descriptions stay empty throughout, because the help printed is kHelp and not the parser's
    // own. An option added below therefore needs its lines in kHelp as well.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption atlas(QStringLiteral("atlas"), QString());
    // The third argument, the value's name, is what makes an option take a value; without it the
    // parser would treat --scale as a flag.
    const QCommandLineOption scale(QStringLiteral("scale"), QString(), QStringLiteral("S"));
    const QCommandLineOption plain(QStringLiteral("plain"), QString());
    const QCommandLineOption noItems(QStringLiteral("no-items"), QString());
    const QCommandLineOption noLevelLimits(QStringLiteral("no-level-limits"), QString());
    const QCommandLineOption json(QStringLiteral("json"), QString());
    const QCommandLineOption worldGraph(QStringLiteral("world-graph"), QString(), QStringLiteral("OUT"));
    const QCommandLineOption around(QStringLiteral("around"), QString(), QStringLiteral("N"));
    const QCommandLineOption radius(QStringLiteral("radius"), QString(), QStringLiteral("R"));
    const QCommandLineOption landGraph(QStringLiteral("lands"), QString());
    const QCommandLineOption worldLayout(QStringLiteral("world-layout"), QString());
    const QCommandLineOption worldPicture(QStringLiteral("world-picture"), QString(), QStringLiteral("OUT"));
    const QCommandLineOption land(QStringLiteral("land"), QString(), QStringLiteral("N"));
    const QCommandLineOption site(QStringLiteral("site"), QString(), QStringLiteral("OUT_DIR"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QString(), QStringLiteral("N"));
    // An option missing from this list is unknown to the parser, even if it is declared above.
    parser.addOptions({help, version, atlas, scale, plain, noItems, noLevelLimits, json, worldGraph, around, radius,
                       worldLayout, worldPicture, land, landGraph, site, jobs});
    // parse() only reports, where process() would print the error and end the program itself. It
    // fails on an unknown option or a missing value, and the parser's sentence is reshaped to
    // follow "mapviewer: ".
    if (!parser.parse(rest))
        return refuse(AsClause(parser.errorText()));
    // Stands before the checks on modes and folders, so "--help --atlas --site out" prints the
    // help although it names two modes. Arguments refused further up, such as "--render" without
    // its values, are still refused.
    if (parser.isSet(help)) {
        command.Do = Action::PrintHelp;
        command.Text = CommandLineText::tr(kHelp);
        return command;
    }
    // Name and version come from QCoreApplication, so they must be set there before the parse to
    // appear in this line.
    if (parser.isSet(version)) {
        command.Do = Action::PrintVersion;
        command.Text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
            QLatin1Char('\n');
        return command;
    }

    // The two modes that lay out lands; used below where Qt's options are refused. Not to be
    // confused with landGraph, the --lands flag of --world-graph.
    const bool lands = parser.isSet(worldLayout) || parser.isSet(worldPicture);
    // Counts the modes asked for: "--atlas --site out" gives 2 and is refused, while 0 means the
    // window. A new mode must be added to this sum, or it could be combined with another and the
    // chain below would silently pick one of them.
    if (int(renderValues.has_value()) + int(routeValues.has_value()) + int(parser.isSet(atlas)) +
            int(parser.isSet(worldGraph)) + int(parser.isSet(worldLayout)) + int(parser.isSet(worldPicture)) +
            int(parser.isSet(site)) >
        1)
        return refuse(OneModeAtATime());
    // From here on at most one mode is set. Each option that belongs to a mode is refused when
    // that mode is absent, instead of being dropped without a word.
    if (!parser.isSet(site) && parser.isSet(jobs))
        return refuse(CommandLineText::tr("--jobs goes with --site"));
    if (!parser.isSet(worldPicture) && parser.isSet(land))
        return refuse(CommandLineText::tr("--land goes with --world-picture"));
    if (!parser.isSet(worldGraph) && (parser.isSet(around) || parser.isSet(radius)))
        return refuse(CommandLineText::tr("--around and --radius go with --world-graph"));
    if (!parser.isSet(worldGraph) && parser.isSet(landGraph))
        return refuse(CommandLineText::tr("--lands goes with --world-graph"));
    // These two options serve both picture modes. Whether the value of --scale fits is settled
    // later, since --render takes whole numbers and --world-picture takes fractions.
    if (!renderValues && !parser.isSet(worldPicture) && (parser.isSet(scale) || parser.isSet(plain)))
        return refuse(CommandLineText::tr("--scale and --plain go with --render or --world-picture"));
    // The message names --find although no search gets this far: ParseFindCommandLine takes these
    // flags out before it calls, so here they were given without --route and without --find.
    if (!routeValues && (parser.isSet(noItems) || parser.isSet(noLevelLimits)))
        return refuse(CommandLineText::tr("--no-items and --no-level-limits go with --route or --find --from"));
    // As above, the --json of a search has already been taken out and does not reach this test.
    if (!routeValues && !parser.isSet(atlas) && !parser.isSet(worldLayout) && parser.isSet(json))
        return refuse(CommandLineText::tr("--json goes with --route, --atlas, --find or --world-layout"));

    // Values of options are not among these, so whatever is left over counts as a folder, a
    // mistyped extra word included.
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1)
        return refuse(CommandLineText::tr("one folder at most, not %n", nullptr, int(folders.size())));
    if (!folders.isEmpty()) {
        const QString& given = folders.first();
        // A relative path is joined to currentFolder, not to the process's working folder; an
        // absolute one is kept. With currentFolder /home/me, "../maps/" becomes /home/maps.
        // cleanPath works on the text alone, so symlinks are not resolved.
        const QFileInfo folder(QDir::cleanPath(QDir(currentFolder).absoluteFilePath(given)));
        // An empty argument, as an unset shell variable in quotes gives, would resolve to
        // currentFolder itself and pass as a folder, so it is refused by its text.
        if (given.isEmpty() || !folder.exists())
            return refuse(CommandLineText::tr("no such folder: %1").arg(Quoted(given)));
        if (!folder.isDir())
            return refuse(CommandLineText::tr("not a folder: %1").arg(Quoted(given)));
        command.setDataFolder(folder.filePath());
    }

    // The command-line modes open no window, so Qt's options would do
    // nothing there; they are refused like any option those modes lack.
    if ((renderValues || routeValues || parser.isSet(atlas) || parser.isSet(worldGraph) || lands ||
         parser.isSet(site)) &&
        !command.QtOptions.isEmpty())
        return refuse(QtOptionWithoutWindow(command.QtOptions.first()));

    // At most one branch applies. Each fills only its own request, and with none of them Do keeps
    // its default, the window.
    if (renderValues) {
        const std::optional<MapNumber> map = MapNumberFromText(renderValues->at(0));
        if (!map)
            return refuse(CommandLineText::tr("not a map number: %1").arg(Quoted(renderValues->at(0))));
        // A lone "-" is refused by the same rule: a rendered map goes to a file and not to
        // standard output.
        const QString& output = renderValues->at(1);
        // "--render 5 --plain" has lost its file name; a file called
        // "--plain" is not what was meant.
        if (output.isEmpty() || output.startsWith(QLatin1Char('-')))
            return refuse(CommandLineText::tr("not an output file: %1 (write ./%1 for a name that starts with -)")
                              .arg(Quoted(output)));
        // A scale is written as plainly as a map number: digits, nothing else.
        const std::optional<int> size = parser.isSet(scale) ? MapNumberFromText(parser.value(scale)) : 1;
        // Without --scale the size is 1 and passes, so the message always has a value to quote.
        // The bounds are tested only once the text has proved to be a number.
        if (!size || *size < 1 || *size > 8)
            return refuse(CommandLineText::tr("--scale takes 1 to 8, not %1").arg(Quoted(parser.value(scale))));
        command.Do = Action::Render;
        command.Render.Map = *map;
        command.Render.Output = output;
        command.Render.Scale = *size;
        command.Render.Plain = parser.isSet(plain);
    } else if (routeValues) {
        const std::optional<MapNumber> from = MapNumberFromText(routeValues->at(0));
        const std::optional<MapNumber> to = MapNumberFromText(routeValues->at(1));
        // Quotes the first of the two that is wrong: "--route x 5" and "--route x y" name 'x',
        // "--route 5 y" names 'y'.
        if (!from || !to)
            return refuse(CommandLineText::tr("not a map number: %1").arg(Quoted(routeValues->at(from ? 1 : 0))));
        command.Do = Action::Route;
        command.Route.From = *from;
        command.Route.To = *to;
        command.Route.NoItems = parser.isSet(noItems);
        command.Route.NoLevelLimits = parser.isSet(noLevelLimits);
        command.Route.Json = parser.isSet(json);
    } else if (parser.isSet(worldGraph)) {
        command.Do = Action::WorldGraph;
        command.WorldGraph.Output = parser.value(worldGraph);
        command.WorldGraph.Lands = parser.isSet(landGraph);
        // This output has a test of its own instead of the leading-dash rule of the other modes,
        // because here "-" is a valid output that stands for standard output.
        if (!IsWorldGraphOutput(command.WorldGraph.Output))
            return refuse(CommandLineText::tr("--world-graph writes .dot, .svg or .png, not %1")
                              .arg(Quoted(command.WorldGraph.Output)));
        // Around stays unset without the option, which is how the request tells the whole world
        // from a part of it.
        if (parser.isSet(around)) {
            command.WorldGraph.Around = MapNumberFromText(parser.value(around));
            if (!command.WorldGraph.Around)
                return refuse(CommandLineText::tr("not a map number: %1").arg(Quoted(parser.value(around))));
        }
        // Without --radius it is 2, the default that kHelp states; the two must be changed
        // together. The range is checked even when --around is absent.
        const std::optional<int> r = parser.isSet(radius) ? MapNumberFromText(parser.value(radius)) : 2;
        if (!r || *r < 1 || *r > 5)
            return refuse(CommandLineText::tr("--radius takes 1 to 5, not %1").arg(Quoted(parser.value(radius))));
        command.WorldGraph.Radius = *r;
    } else if (parser.isSet(worldLayout)) {
        command.Do = Action::WorldLayout;
        command.WorldLayout.Json = parser.isSet(json);
    } else if (parser.isSet(worldPicture)) {
        const QString output = parser.value(worldPicture);
        // The same rule as for --render: in "--world-picture --plain" the parser may hand over
        // "--plain" as the value, and that is hardly meant as a file name.
        if (output.isEmpty() || output.startsWith(QLatin1Char('-')))
            return refuse(CommandLineText::tr("not an output file: %1 (write ./%1 for a name that starts with -)")
                              .arg(Quoted(output)));
        command.Do = Action::WorldPicture;
        command.WorldPicture.Output = output;
        // Any map of the land will do to name it. Unset leaves the default that kHelp gives, the
        // largest land.
        if (parser.isSet(land)) {
            command.WorldPicture.Land = MapNumberFromText(parser.value(land));
            if (!command.WorldPicture.Land)
                return refuse(CommandLineText::tr("not a map number: %1").arg(Quoted(parser.value(land))));
        }
        // The scale shrinks here where that of --render enlarges, so it has its own reader and its
        // own range. Without --scale the reduction is 1, full size.
        const std::optional<int> reduction =
            parser.isSet(scale) ? ReductionFromText(parser.value(scale)) : std::optional<int>(1);
        if (!reduction)
            return refuse(CommandLineText::tr("--scale takes 1, 1/2, 1/4 ... 1/64 with --world-picture, not %1")
                              .arg(Quoted(parser.value(scale))));
        command.WorldPicture.Reduction = *reduction;
        command.WorldPicture.Plain = parser.isSet(plain);
    } else if (parser.isSet(site)) {
        const QString output = parser.value(site);
        if (output.isEmpty() || output.startsWith(QLatin1Char('-')))
            return refuse(CommandLineText::tr("not an output folder: %1 (write ./%1 for a name that starts with -)")
                              .arg(Quoted(output)));
        const std::optional<int> threads = parser.isSet(jobs) ? WholeNumberFromText(parser.value(jobs)) : 0;
        if (!threads || *threads < 0 || *threads > 256 || (parser.isSet(jobs) && *threads == 0))
            return refuse(CommandLineText::tr("--jobs takes 1 to 256, not %1").arg(Quoted(parser.value(jobs))));
        command.Do = Action::Site;
        command.Site.Output = output;
        command.Site.Jobs = *threads;
    } else if (parser.isSet(atlas)) {
        command.Do = Action::Atlas;
        command.Atlas.Json = parser.isSet(json);
    }
    // Do is still ShowWindow if no mode was asked for. ParseFindCommandLine depends on that to
    // tell that nothing else stood beside the search.
    return command;
}

} // namespace mapview
