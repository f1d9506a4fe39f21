/*
 * Tests how map files are named, how a title is read from a title file, and how a folder of maps
 * becomes a sorted list. Number parsing and name building are checked against each other, and
 * titles are read both from bytes and from disk. The catalogue tests join these parts: they fill a
 * temporary folder, build the catalogue and compare its file names with its display entries, which
 * run in the same order. The parser is strict about numbers, while the catalogue lists files by
 * their .full ending alone, so "A.full" has an entry without having a map number.
 */
#include "data/map_catalogue.h"
#include "data/map_files.h"
#include "data/map_title.h"
#include "tests/data/data_test_support.h"
#include "tools/game_file_writer.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;
using namespace Qt::StringLiterals;

namespace {

// Lets the rows spell Cyrillic titles as text while the title files hold one byte for each
// character.
QByteArray Cp1251(const QString& text)
{
    return EncodeWindows1251(text);
}

// Builds the whole field as TitleFieldFromBytes returns it, NULs included. The text must fit in
// fieldLength: "Деревня" has 7 characters, so 23 NULs follow to make 30.
QString WithNuls(const QString& text, int fieldLength = kTitleFieldLength)
{
    return text + QString(fieldLength - text.size(), QChar(0));
}

} // namespace

// The slots ending in _data only add rows; QTest pairs them by name with the slots that do the
// checks. catalogueOfMissingFolder has no rows and runs once.
class MapCatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void mapNumberFromFileName_data();
    void mapNumberFromFileName();
    void mapFileNames_data();
    void mapFileNames();

    void titleField_data();
    void titleField();
    void titleOfMissingFile_data();
    void titleOfMissingFile();

    void catalogue_data();
    void catalogue();
    void catalogueOfMissingFolder();
};

// Where valid is false the 0 in the last column is only a filler, since the test compares number
// for valid names alone.
void MapCatalogueTest::mapNumberFromFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("number");

    QTest::newRow("12") << "12.map.full" << true << 12;
    QTest::newRow("-3") << "-3.map.full" << true << -3;
    QTest::newRow("0") << "0.map.full" << true << 0;
    QTest::newRow("leading zero") << "05.map.full" << true << 5;
    // Leading zeros do not change the value and may be many, so the number of digits cannot decide
    // whether a number is in range.
    QTest::newRow("many leading zeros") << "0000012.map.full" << true << 12;
    QTest::newRow("negative, leading zeros") << "-0000000000000000000003.map.full" << true << -3;
    // The limits are those of a signed 16-bit number; one step beyond either end is refused below,
    // not clamped or wrapped.
    QTest::newRow("largest") << "32767.map.full" << true << 32767;
    QTest::newRow("smallest") << "-32768.map.full" << true << -32768;
    QTest::newRow("suffix in capitals") << "12.MAP.FULL" << true << 12;

    QTest::newRow("one too large") << "32768.map.full" << false << 0;
    QTest::newRow("one too small") << "-32769.map.full" << false << 0;
    QTest::newRow("far too large") << "99999999999.map.full" << false << 0;
    // This is 2 to the power of 64 plus 12. A parser that let an unsigned 64-bit value overflow
    // would end up with 12 and accept the name.
    QTest::newRow("wraps to 12 in 64 bits") << "18446744073709551628.map.full" << false << 0;
    QTest::newRow("plus sign") << "+5.map.full" << false << 0;
    QTest::newRow("leading space") << " 5.map.full" << false << 0;
    QTest::newRow("trailing space") << "5 .map.full" << false << 0;
    QTest::newRow("letters") << "a.map.full" << false << 0;
    QTest::newRow("digits and letters") << "1e3.map.full" << false << 0;
    QTest::newRow("hexadecimal") << "0x10.map.full" << false << 0;
    QTest::newRow("minus alone") << "-.map.full" << false << 0;
    QTest::newRow("double minus") << "--3.map.full" << false << 0;
    // U+0663 is the Arabic-Indic digit three. Unicode counts it as a digit, so a general digit
    // test would let it through; only 0 to 9 may pass.
    QTest::newRow("non-ASCII digit") << QString::fromUtf16(u"\u0663.map.full") << false << 0;
    QTest::newRow("no number") << ".map.full" << false << 0;
    // The whole ending .map.full is required, and it must be the last thing in the name.
    QTest::newRow("no .map") << "5.full" << false << 0;
    QTest::newRow("suffix not last") << "5.map.full.bak" << false << 0;
    QTest::newRow("suffix cut short") << "5.map.ful" << false << 0;
    QTest::newRow("title file") << "5.map" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void MapCatalogueTest::mapNumberFromFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(int, number);

    const std::optional<MapNumber> result = MapNumberFromFileName(name);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(int(*result), number);
}

void MapCatalogueTest::mapFileNames_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("file");
    QTest::addColumn<QString>("name");

    // MapFile values travel through the table as int and are cast back in mapFileNames.
    QTest::newRow("picture") << 12 << int(MapFile::Picture) << "12.map.full";
    QTest::newRow("title") << 12 << int(MapFile::Title) << "12.map";
    QTest::newRow("hidden objects") << 9 << int(MapFile::HiddenObjects) << "9.map.items.server";
    QTest::newRow("monsters") << 9 << int(MapFile::Monsters) << "9.map.monsters.server";
    QTest::newRow("exits") << 9 << int(MapFile::Exits) << "9.map.exits.client";
    QTest::newRow("negative") << -3 << int(MapFile::Title) << "-3.map";
    QTest::newRow("zero") << 0 << int(MapFile::Picture) << "0.map.full";
    QTest::newRow("smallest") << -32768 << int(MapFile::Exits) << "-32768.map.exits.client";
    QTest::newRow("largest") << 32767 << int(MapFile::Monsters) << "32767.map.monsters.server";
}

void MapCatalogueTest::mapFileNames()
{
    QFETCH(int, number);
    QFETCH(int, file);
    QFETCH(QString, name);

    const auto n = MapNumber(number);
    QCOMPARE(MapFileName(n, MapFile(file)), name);
    QCOMPARE(MapFilePath(QStringLiteral("/game/maps"), n, MapFile(file)), "/game/maps/" + name);
    // Every name the viewer writes for a picture reads back as its number.
    const std::optional<MapNumber> back = MapNumberFromFileName(MapFileName(n, MapFile::Picture));
    // Only the picture name can make this round trip, because MapNumberFromFileName wants the
    // .map.full ending; "5.map" is among the names it refuses.
    QVERIFY(back.has_value());
    QCOMPARE(*back, n);
}

void MapCatalogueTest::titleField_data()
{
    // fileBytes is the whole title file, field the 30 characters expected from it with NULs kept,
    // and title the part of the field before its first NUL.
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<QString>("field"); // null: no field
    QTest::addColumn<QString>("title");

    QTest::newRow("village padded with NUL") << TitleFileBytes(Cp1251(QStringLiteral("Деревня")))
                                             << WithNuls(QStringLiteral("Деревня")) << QStringLiteral("Деревня");
    // The title is cut at the first NUL, so a NUL in front hides all the rest while the field
    // still holds it. That NUL and the 29 characters after it make up the 30. The length 7 is
    // passed because the constructor would otherwise stop at the NUL.
    QTest::newRow("first byte NUL") << TitleFileBytes(QByteArray("\0Hidden", 7))
                                    << QString(1, QChar(0)) + WithNuls(QStringLiteral("Hidden"), 29) << QString("");
    // 8 letters and 22 spaces fill the field exactly. With no NUL to stop at, the title is all 30
    // characters, and the spaces are not trimmed.
    const QString spaced = QStringLiteral("Old mill") + QString(22, QLatin1Char(' '));
    QTest::newRow("30 bytes without NUL, trailing spaces") << TitleFileBytes(spaced.toLatin1()) << spaced << spaced;
    QTest::newRow("text after the first NUL")
        << TitleFileBytes(QByteArray("Abc\0Xyz", 7)) << QString::fromUtf16(u"Abc\0Xyz", 7) + QString(23, QChar(0))
        << QStringLiteral("Abc");
    // Windows-1251 assigns no character to byte 0x98. It has to come back as U+0098 rather than be
    // dropped or replaced, with the letter from byte 0xC0 after it.
    QTest::newRow("0x98 kept") << TitleFileBytes(QByteArray("\x98\xc0")) << WithNuls(QString::fromUtf16(u"\u0098А"))
                               << QString::fromUtf16(u"\u0098А");

    // Hand-made: the field sits at size - 60 and nothing around it counts.
    const QByteArray field30 = QByteArray("Sixty bytes, field first.....!");
    // The smallest file that has a field: 60 - 60 = 0, so the field is the first 30 bytes. The
    // 0xFF bytes behind it must not leak into the title.
    QTest::newRow("exactly 60 bytes") << field30 + QByteArray(30, '\xff') << QString::fromLatin1(field30)
                                      << QString::fromLatin1(field30);
    // The file has 500 + 30 + 30 = 560 bytes, so the field starts at 560 - 60 = 500, right after
    // the junk. A reader counting from the front would find 0xFF bytes instead.
    QTest::newRow("junk before and after")
        << QByteArray(500, '\xff') + QByteArray("Marsh").leftJustified(kTitleFieldLength, '\0') + QByteArray(30, 'Z')
        << WithNuls(QStringLiteral("Marsh")) << QStringLiteral("Marsh");
    // The position of the field must not be kept in a signed 16-bit number.
    QTest::newRow("field beyond offset 32767")
        << TitleFileBytes("Far", 40000) << WithNuls(QStringLiteral("Far")) << QStringLiteral("Far");

    // One byte short: 59 - 60 is negative, so there is no field at all and the title is empty,
    // even though the file holds more than 30 bytes.
    QTest::newRow("59 bytes") << QByteArray(59, 'A') << QString() << QString("");
    QTest::newRow("one byte") << QByteArray(1, 'A') << QString() << QString("");
    QTest::newRow("empty") << QByteArray() << QString() << QString("");
}

void MapCatalogueTest::titleField()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(QString, field);
    QFETCH(QString, title);

    const std::optional<QString> fromBytes = TitleFieldFromBytes(fileBytes);
    // A null field in the row means that none is expected. Comparing this first keeps the value
    // from being used when there is none.
    QCOMPARE(fromBytes.has_value(), !field.isNull());
    if (fromBytes)
        QCOMPARE(*fromBytes, field);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("12.map"));
    QVERIFY(WriteFileBytes(path, fileBytes));
    const QStringList before = FolderSnapshot(dir.path());

    const std::optional<QString> fromFile = ReadTitleField(path);
    QCOMPARE(fromFile.has_value(), !field.isNull());
    if (fromFile)
        QCOMPARE(*fromFile, field);
    // ReadMapTitle has no way to report a missing field; it gives an empty title both for a short
    // file and for a field that begins with NUL.
    QCOMPARE(ReadMapTitle(path), title);
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

void MapCatalogueTest::titleOfMissingFile_data()
{
    QTest::addColumn<bool>("folderInItsPlace");

    QTest::newRow("missing") << false;
    QTest::newRow("a folder in its place") << true;
}

void MapCatalogueTest::titleOfMissingFile()
{
    QFETCH(bool, folderInItsPlace);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("12.map"));
    // A folder named like the title file makes the path exist without being readable as a file,
    // which must count as a missing title.
    if (folderInItsPlace)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("12.map")));
    const QStringList before = FolderSnapshot(dir.path());

    QVERIFY(!ReadTitleField(path).has_value());
    QCOMPARE(ReadMapTitle(path), QString(""));
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

// Each row gives the files and folders to create, then the picture names and the entries expected,
// both in list order. An entry is the title followed by the picture's name in brackets, without
// .full and without .map. Names are ordered by their lower case: Я (U+042F) has a lower code than
// а (U+0430), yet it comes last because its lower case я is U+044F.
void MapCatalogueTest::catalogue_data()
{
    using Files = QMap<QString, QByteArray>;
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("entries");

    // These bytes are no image, so the expected lists can depend only on the names of the picture
    // files.
    const QByteArray picture("not read");
    const auto title = [](const QString& text) { return TitleFileBytes(Cp1251(text)); };

    QTest::newRow("empty folder") << Files{} << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("no picture files") << Files{{"12.map", title("Village")}, {"12.map.items.server", "x"}}
                                      << QStringList{"sub"} << QStringList{} << QStringList{};
    QTest::newRow("one map") << Files{{"12.map.full", picture}, {"12.map", title(QStringLiteral("Деревня"))}}
                             << QStringList{} << QStringList{"12.map.full"}
                             << QStringList{QStringLiteral("Деревня(12)")};
    // The names are compared character by character: "1." comes before "10" because the dot has a
    // lower code than the digit 0, and "10" comes before "2".
    QTest::newRow("sorted as text, not by number")
        << Files{{"2.map.full", picture}, {"10.map.full", picture}, {"1.map.full", picture},
                 {"1.map", title("One")}, {"2.map", title("Two")},  {"10.map", title("Ten")}}
        << QStringList{} << QStringList{"1.map.full", "10.map.full", "2.map.full"}
        << QStringList{"One(1)", "Ten(10)", "Two(2)"};
    // By plain character codes the capitals A and C would both come before b. Without .map in the
    // name the whole part before .full goes into the brackets, and with no title file nothing
    // stands in front of them.
    QTest::newRow("sorted ignoring case")
        << Files{{"b.full", picture}, {"A.full", picture}, {"C.FULL", picture}} << QStringList{}
        << QStringList{"A.full", "b.full", "C.FULL"} << QStringList{"(A)", "(b)", "(C)"};
    // Kelvin sign and Cyrillic: letters beyond ASCII sort by their lower case
    // too, which for the Kelvin sign is an ASCII k.
    QTest::newRow("sorted by lower case beyond ASCII")
        << Files{{u"Я.full"_s, picture}, {u"а.full"_s, picture}, {u"ä1.full"_s, picture}, {u"\u212A.full"_s, picture},
                 {"j.full", picture}, {"b.full", picture}, {"B.full", picture}, {"A2.full", picture}}
        << QStringList{}
        << QStringList{"A2.full", "B.full", "b.full", "j.full", u"\u212A.full"_s, u"ä1.full"_s, u"а.full"_s, u"Я.full"_s}
        << QStringList{"(A2)", "(B)", "(b)", "(j)", u"(\u212A)"_s, u"(ä1)"_s, u"(а)"_s, u"(Я)"_s};
    // The minus sign has a lower code than the digits, so this negative map is listed first. Each
    // of the two maps must also get its own title, not that of the other sign.
    QTest::newRow("negative map") << Files{{"-3.map.full", picture},
                                           {"-3.map", title("Cellar")},
                                           {"3.map.full", picture},
                                           {"3.map", title("Hill")}}
                                  << QStringList{} << QStringList{"-3.map.full", "3.map.full"}
                                  << QStringList{"Cellar(-3)", "Hill(3)"};
    // The number is not normalised: 05 stays 05 in the entry, and the title comes from 05.map
    // although 5.map exists too.
    QTest::newRow("number text as written")
        << Files{{"05.map.full", picture}, {"05.map", title("Zero five")}, {"5.map", title("Five")}} << QStringList{}
        << QStringList{"05.map.full"} << QStringList{"Zero five(05)"};
    // The title file is called 7.MAP here, which is the picture's name without its last part and
    // with its case kept. Where file names are case-sensitive, looking for 7.map would miss it.
    QTest::newRow("suffix in capitals") << Files{{"7.MAP.FULL", picture}, {"7.MAP", title("Loud")}} << QStringList{}
                                        << QStringList{"7.MAP.FULL"} << QStringList{"Loud(7)"};
    // The ending must include the dot and be the last part, which rules out "full", "4.mapfull",
    // "4.full.txt" and "4.map.full.bak".
    QTest::newRow("only names ending in .full")
        << Files{{"4.map.full", picture},  {"4.map.full.bak", picture}, {"4.full.txt", picture},
                 {"4.map", title("Four")}, {"full", picture},           {"4.mapfull", picture}}
        << QStringList{} << QStringList{"4.map.full"} << QStringList{"Four(4)"};
    QTest::newRow("folders are not listed")
        << Files{{"8.map.full", picture}} << QStringList{"9.map.full", "10.MAP.FULL"} << QStringList{"8.map.full"}
        << QStringList{"(8)"};

    const QString spaced = QStringLiteral("Old mill") + QString(22, QLatin1Char(' '));
    // A map whose title cannot be read is still listed, with only its number: 12 has a NUL in
    // front, 13 has no title file, 14 has a title file one byte too short and 16 has a folder in
    // its place.
    QTest::newRow("titles cut, missing or short")
        << Files{{"11.map.full", picture},
                 {"11.map", TitleFileBytes(spaced.toLatin1())},
                 {"12.map.full", picture},
                 {"12.map", TitleFileBytes(QByteArray("\0Hidden", 7))},
                 {"13.map.full", picture},
                 {"14.map.full", picture},
                 {"14.map", QByteArray(59, 'A')},
                 {"15.map.full", picture},
                 {"15.map", TitleFileBytes(QByteArray("Abc\0Xyz", 7), 60)},
                 {"16.map.full", picture}}
        << QStringList{"16.map"}
        << QStringList{"11.map.full", "12.map.full", "13.map.full", "14.map.full", "15.map.full", "16.map.full"}
        << QStringList{spaced + "(11)", "(12)", "(13)", "(14)", "Abc(15)", "(16)"};
}

void MapCatalogueTest::catalogue()
{
    using Files = QMap<QString, QByteArray>;
    // The alias is needed because the macro would take the comma in QMap<QString, QByteArray> as
    // the end of its first argument.
    QFETCH(Files, files);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, entries);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY(WriteFileBytes(dir.filePath(it.key()), it.value()));
    for (const QString& folder : folders)
        QVERIFY(QDir(dir.path()).mkdir(folder));
    // Taken once all files and folders are in place, so that a difference at the end can come only
    // from the calls under test.
    const QStringList before = FolderSnapshot(dir.path());

    const MapCatalogue catalogue = BuildMapCatalogue(dir.path());
    QCOMPARE(catalogue.Files, listed);
    // Entries[i] describes Files[i], so both lists must have the same length and order.
    QCOMPARE(catalogue.Entries, entries);
    QCOMPARE(ListMapPictureFiles(dir.path()), listed);
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

void MapCatalogueTest::catalogueOfMissingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("maps"));

    const MapCatalogue catalogue = BuildMapCatalogue(missing);
    QVERIFY(catalogue.Files.isEmpty());
    QVERIFY(catalogue.Entries.isEmpty());
    // Building the catalogue of a folder that does not exist gives two empty lists and must not
    // create the folder.
    QVERIFY(!QFileInfo::exists(missing));
}

QTEST_GUILESS_MAIN(MapCatalogueTest)
#include "test_map_catalogue.moc"
