/*
 * Checks the reading of hidden object, monster and exit files, which hold a two-byte signed count
 * and then records at a fixed stride. The parser tests feed byte arrays built in the _data slots;
 * the load tests write files to a temporary folder and compare the result with a parse of the same
 * bytes, or with the single line "count 0". SomeFile turns generated records into file bytes, and
 * DescribeFile turns results into lines of text, so one test body can serve the three kinds. Count
 * and records are checked separately, since a cut file can hold fewer records than its count says.
 */
#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_records.h"
#include "data/monster_file.h"
#include "tests/data/data_test_support.h"
#include "tools/game_file_writer.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;
using namespace mapview::testing;

namespace {

// Distinct values per record, negatives included, so a record read from the
// wrong offset or in the wrong order shows.
QList<HiddenObject> SomeObjects(int n)
{
    QList<HiddenObject> objects;
    // Record 2, for example, is {-286, 44}. With 32767 records the values outgrow 16 bits and the
    // casts wrap them, in the same way on each call, so they can still be compared.
    for (int i = 0; i < n; ++i)
        objects.append({int16_t(i * 7 - 300), int16_t(50 - i * 3)});
    return objects;
}

// Eleven fields and a step of 11 keep neighbouring records from sharing a magnitude: record 0 uses
// 0 to 10, record 1 uses 11 to 21. Odd fields are negative, so record 1 begins 11, -12, 13.
QList<MonsterEntry> SomeMonsters(int n)
{
    QList<MonsterEntry> monsters;
    for (int i = 0; i < n; ++i) {
        const auto v = [i](int field) { return int16_t((i * 11 + field) * (field % 2 ? -1 : 1)); };
        monsters.append({v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10)});
    }
    return monsters;
}

// Works like SomeMonsters, with seven fields, a step of 7 and the signs the other way round:
// record 1 is -7, 8, -9, 10, -11, 12, -13.
QList<ExitEntry> SomeExits(int n)
{
    QList<ExitEntry> exits;
    for (int i = 0; i < n; ++i) {
        const auto v = [i](int field) { return int16_t((i * 7 + field) * (field % 2 ? 1 : -1)); };
        exits.append({v(0), v(1), v(2), v(3), v(4), v(5), v(6)});
    }
    return exits;
}

// Gives the count as the first line and then one line for each record, so n records make n + 1
// lines. The tests use that length to make sure records were read at all. The count is the stored
// one, not the length of the list.
template <typename Record>
QStringList DescribeFile(int count, const QList<Record>& records)
{
    QStringList lines{QStringLiteral("count %1").arg(count)};
    for (const Record& r : records)
        lines.append(Describe(r));
    return lines;
}

QStringList DescribeFile(const HiddenObjectFile& f)
{
    return DescribeFile(f.Count, f.Objects);
}
QStringList DescribeFile(const MonsterFile& f)
{
    return DescribeFile(f.RecordCount, f.Entries);
}
QStringList DescribeFile(const ExitFile& f)
{
    return DescribeFile(f.ExitCount, f.Entries);
}

// Selects the format in tests that run the same steps for each kind. A new value needs a case in
// each switch below; without one, the function falls through to the result after its switch, which
// is empty or, in UsedBytes, covers only the count.
enum class Kind { HiddenObjects, Monsters, Exits };

// Parses bytes already in memory. The load tests use this as the reference for what
// LoadAndDescribe must give for a file with the same bytes.
QStringList ParseAndDescribe(Kind kind, const QByteArray& bytes)
{
    switch (kind) {
    case Kind::HiddenObjects:
        return DescribeFile(ParseHiddenObjectFile(bytes));
    case Kind::Monsters:
        return DescribeFile(ParseMonsterFile(bytes));
    case Kind::Exits:
        return DescribeFile(ParseExitFile(bytes));
    }
    return {};
}

QStringList LoadAndDescribe(Kind kind, const QString& folder, MapNumber n)
{
    switch (kind) {
    case Kind::HiddenObjects:
        return DescribeFile(LoadHiddenObjectFile(folder, n));
    case Kind::Monsters:
        return DescribeFile(LoadMonsterFile(folder, n));
    case Kind::Exits:
        return DescribeFile(LoadExitFile(folder, n));
    }
    return {};
}

// A whole file of the kind whose records are SomeObjects/SomeMonsters/SomeExits.
QByteArray SomeFile(Kind kind, int records, std::optional<int16_t> storedCount = {})
{
    // Without a storedCount the builders store the real number of records, so SomeFile(kind, 3)
    // reads back as count 3 and three records.
    switch (kind) {
    case Kind::HiddenObjects:
        return HiddenObjectFileBytes(SomeObjects(records), storedCount);
    case Kind::Monsters:
        return MonsterFileBytes(SomeMonsters(records), storedCount);
    case Kind::Exits:
        return ExitFileBytes(SomeExits(records), storedCount);
    }
    return {};
}

// The names are spelled out here, so the load tests fail if a loader starts to look for its file
// under another name.
QString Suffix(Kind kind)
{
    switch (kind) {
    case Kind::HiddenObjects:
        return QStringLiteral(".map.items.server");
    case Kind::Monsters:
        return QStringLiteral(".map.monsters.server");
    case Kind::Exits:
        return QStringLiteral(".map.exits.client");
    }
    return {};
}

// The byte ranges a reader may look at in a file of this many records.
QList<std::pair<qint64, qint64>> UsedBytes(Kind kind, int records)
{
    // Pairs of offset and length, beginning with the two bytes of the count.
    // unreadBytesChangeNothing puts junk everywhere else, so a word the parser reads but this list
    // lacks shows up there.
    QList<std::pair<qint64, qint64>> used{{0, 2}};
    for (int i = 0; i < records; ++i) {
        switch (kind) {
        case Kind::HiddenObjects:
            used.append({kHiddenObjectFirstRecord + kHiddenObjectRecordSize * i, 4});
            break;
        case Kind::Monsters:
            // Eleven two-byte words, one for each field of MonsterEntry. The words skipped in
            // between belong to the block but must not influence the result.
            for (int word : {0, 2, 3, 4, 5, 6, 7, 9, 10, 16, 18})
                used.append({kMonsterFirstBlock + kMonsterRecordStride * i + 2 * word, 2});
            break;
        case Kind::Exits:
            // Word 6 is left out because the parser skips it. Word 7 of exit 1 lies at 42 + 56 +
            // 14 = 112, so two exits end at byte 114.
            for (int word : {0, 1, 2, 3, 4, 5, 7})
                used.append({kExitFirstBlock + kExitRecordStride * i + 2 * word, 2});
            break;
        }
    }
    return used;
}

} // namespace

// Stands at global scope because the macro specialises a Qt template, which cannot be done from
// inside another namespace. It lets Kind be a column of test data.
Q_DECLARE_METATYPE(Kind)

class RecordFilesTest : public QObject {
    Q_OBJECT

private slots:
    void hiddenObjects_data();
    void hiddenObjects();
    void monsters_data();
    void monsters();
    void exits_data();
    void exits();

    void unreadBytesChangeNothing_data();
    void unreadBytesChangeNothing();

    void loadFromFolder_data();
    void loadFromFolder();
    void loadMissingFile_data();
    void loadMissingFile();
    void loadLargestFile_data();
    void loadLargestFile();
    void sharedReaderStampsAndKeepsItsBuffer();
};

void RecordFilesTest::hiddenObjects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<HiddenObject>>("objects");

    const QList<HiddenObject> three{{10, 20}, {300, 40}, {-5, 7}};
    const QByteArray threeFile = HiddenObjectFileBytes(three);
    const auto cut = [&](qint64 size) { return threeFile.left(size); };
    // Offset of the third record, counted from 0 as record 2. The cuts below are measured from
    // here: 4 more bytes keep its X and Y, 3 lose half of Y.
    const qint64 lastRecord = kHiddenObjectFirstRecord + kHiddenObjectRecordSize * 2;

    QTest::newRow("empty") << QByteArray() << 0 << QList<HiddenObject>{};
    // A count takes two bytes, so a lone byte holding 2 is read as count 0.
    QTest::newRow("one byte") << QByteArray(1, '\x02') << 0 << QList<HiddenObject>{};
    QTest::newRow("count 0, records present") << HiddenObjectFileBytes(three, 0) << 0 << QList<HiddenObject>{};
    // A negative count is reported as stored but yields no records, even though the file holds
    // three.
    QTest::newRow("count -1, records present") << HiddenObjectFileBytes(three, -1) << -1 << QList<HiddenObject>{};
    QTest::newRow("count -32768, records present")
        << HiddenObjectFileBytes(three, -32768) << -32768 << QList<HiddenObject>{};
    // The count is not corrected to what the file holds: it stays 1 while the list is empty.
    QTest::newRow("count 1, no record") << QByteArray("\x01\x00", 2) << 1 << QList<HiddenObject>{};

    QTest::newRow("three records") << threeFile << 3 << three;
    QTest::newRow("extreme and negative values") << HiddenObjectFileBytes({{-32768, 32767}, {-1, -1}, {0, -32768}}) << 3
                                                 << QList<HiddenObject>{{-32768, 32767}, {-1, -1}, {0, -32768}};
    // The list ends at whichever comes first, the stored count or the end of the file. Count 2
    // gives two of the three records, and count 5 in the next row gives three.
    QTest::newRow("count 2 of three records") << HiddenObjectFileBytes(three, 2) << 2 << three.first(2);
    QTest::newRow("count 5, three records") << HiddenObjectFileBytes(three, 5) << 5 << three;
    QTest::newRow("count 32767, three records") << HiddenObjectFileBytes(three, 32767) << 32767 << three;

    // Only X and Y of a record have to be there.
    QTest::newRow("file ends after Y of the last record") << cut(lastRecord + 4) << 3 << three;
    QTest::newRow("Y of the last record cut in half") << cut(lastRecord + 3) << 3 << three.first(2);
    QTest::newRow("only X of the last record") << cut(lastRecord + 2) << 3 << three.first(2);
    QTest::newRow("X of the last record cut in half") << cut(lastRecord + 1) << 3 << three.first(2);

    // Record 299: X at 37078, Y at 37080.
    const QList<HiddenObject> many = SomeObjects(300);
    const QByteArray manyFile = HiddenObjectFileBytes(many);
    // The record lies past 32767, the largest signed 16-bit value, so an offset kept in an int16_t
    // would turn negative and miss it.
    QTest::newRow("record 299 beyond offset 32767") << manyFile << 300 << many;
    QTest::newRow("file ends after Y of record 299") << manyFile.left(37082) << 300 << many;
    QTest::newRow("Y of record 299 cut in half") << manyFile.left(37081) << 300 << many.first(299);
}

void RecordFilesTest::hiddenObjects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QList<HiddenObject>, objects);

    const HiddenObjectFile file = ParseHiddenObjectFile(bytes);
    QCOMPARE(int(file.Count), count);
    QCOMPARE(file.Objects, objects);
}

void RecordFilesTest::monsters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<MonsterEntry>>("entries");

    // The third record mixes negative and extreme values, so a word read as unsigned, or put into
    // the wrong field, shows.
    const QList<MonsterEntry> three{
        {3, 120, 10, 20, 15, 8, 2, 1, 40, 0, 1},
        {25, 500, 300, 40, 60, 30, 10, 4, 250, 17, 2}, // a kind without a shape and a guard flag of 2
        {-1, -2, -5, -32768, 32767, -6, -7, -9, -10, -16, -18},
    };
    const QByteArray threeFile = MonsterFileBytes(three);
    const qint64 lastBlock = kMonsterFirstBlock + kMonsterRecordStride * 2;

    QTest::newRow("empty") << QByteArray() << 0 << QList<MonsterEntry>{};
    QTest::newRow("one byte") << QByteArray(1, '\x03') << 0 << QList<MonsterEntry>{};
    QTest::newRow("two bytes holding 0") << QByteArray(2, '\0') << 0 << QList<MonsterEntry>{};
    QTest::newRow("count 0, records present") << MonsterFileBytes(three, 0) << 0 << QList<MonsterEntry>{};
    QTest::newRow("count -1, records present") << MonsterFileBytes(three, -1) << -1 << QList<MonsterEntry>{};
    QTest::newRow("count -32768, records present")
        << MonsterFileBytes(three, -32768) << -32768 << QList<MonsterEntry>{};
    QTest::newRow("count 1, no record") << QByteArray("\x01\x00", 2) << 1 << QList<MonsterEntry>{};

    QTest::newRow("three records, file ends with the last block") << threeFile << 3 << three;
    QTest::newRow("count 2 of three records") << MonsterFileBytes(three, 2) << 2 << three.first(2);
    QTest::newRow("count 32767, three records") << MonsterFileBytes(three, 32767) << 32767 << three;

    // Unlike a hidden object, a monster counts only when its block is whole: with one byte less,
    // the third record is dropped and the first two remain.
    QTest::newRow("last block one byte short")
        << threeFile.left(lastBlock + kMonsterBlockSize - 1) << 3 << three.first(2);
    QTest::newRow("last block cut in half") << threeFile.left(lastBlock + kMonsterBlockSize / 2) << 3 << three.first(2);
    QTest::newRow("only the gap before the last block") << threeFile.left(lastBlock) << 3 << three.first(2);

    // Record 182 starts at 32822, record 199 at 35882.
    const QList<MonsterEntry> many = SomeMonsters(200);
    QTest::newRow("records beyond offset 32767") << MonsterFileBytes(many) << 200 << many;
}

void RecordFilesTest::monsters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QList<MonsterEntry>, entries);

    const MonsterFile file = ParseMonsterFile(bytes);
    QCOMPARE(int(file.RecordCount), count);
    QCOMPARE(file.Entries, entries);
}

void RecordFilesTest::exits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<ExitEntry>>("entries");

    const QList<ExitEntry> two{{120, 45, 300, 210, 7, 0, 15}, {-5, 0, -1, 32767, -1, -32768, -3}};
    const QByteArray twoFile = ExitFileBytes(two);
    const qint64 lastBlock = kExitFirstBlock + kExitRecordStride;

    QTest::newRow("empty") << QByteArray() << 0 << QList<ExitEntry>{};
    QTest::newRow("one byte") << QByteArray(1, '\x02') << 0 << QList<ExitEntry>{};
    QTest::newRow("two bytes holding 0") << QByteArray(2, '\0') << 0 << QList<ExitEntry>{};
    QTest::newRow("count 0, records present") << ExitFileBytes(two, 0) << 0 << QList<ExitEntry>{};
    QTest::newRow("count -1, records present") << ExitFileBytes(two, -1) << -1 << QList<ExitEntry>{};
    QTest::newRow("count -32768, records present") << ExitFileBytes(two, -32768) << -32768 << QList<ExitEntry>{};
    QTest::newRow("count 1, no record") << QByteArray("\x01\x00", 2) << 1 << QList<ExitEntry>{};

    // Hand-made: count 1, 40 junk bytes, then the eight words.
    QByteArray oneBlock(kExitFirstBlock + kExitBlockSize, '\xee');
    // The count overwrites the first two junk bytes, which leaves bytes 2 to 41, and the words
    // start at 42. Word 6 holds 99, which must not appear; word 7, holding 15, becomes the last
    // field.
    PutInt16(oneBlock, 0, 1);
    const int16_t words[] = {120, 45, 300, 210, 7, 0, 99, 15};
    for (int w = 0; w < 8; ++w)
        PutInt16(oneBlock, kExitFirstBlock + 2 * w, words[w]);
    QTest::newRow("word 6 is skipped") << oneBlock << 1 << QList<ExitEntry>{{120, 45, 300, 210, 7, 0, 15}};

    // 42 + 56 + 16 = 114: the file may stop right after the second block, without the gap that
    // would fill its stride.
    QTest::newRow("two exits in 114 bytes") << twoFile.left(114) << 2 << two;
    QTest::newRow("count 1 of two exits") << ExitFileBytes(two, 1) << 1 << two.first(1);
    QTest::newRow("count 3, two exits") << ExitFileBytes(two, 3) << 3 << two;
    QTest::newRow("count 32767, two exits") << ExitFileBytes(two, 32767) << 32767 << two;

    QTest::newRow("last block one byte short") << twoFile.left(lastBlock + kExitBlockSize - 1) << 2 << two.first(1);
    QTest::newRow("last block cut in half") << twoFile.left(lastBlock + kExitBlockSize / 2) << 2 << two.first(1);

    // Exit 599 is read at 42 + 56 * 599 = 33586.
    const QList<ExitEntry> many = SomeExits(600);
    const QByteArray manyFile = ExitFileBytes(many);
    // Exit 599 takes up bytes 33586 to 33601. With 15 of its 16 bytes, as in the next row, only
    // the 599 exits before it are read.
    QTest::newRow("600 exits, the last at 33586") << manyFile.left(33586 + 16) << 600 << many;
    QTest::newRow("600 exits, the last one byte short") << manyFile.left(33586 + 15) << 600 << many.first(599);
}

void RecordFilesTest::exits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QList<ExitEntry>, entries);

    const ExitFile file = ParseExitFile(bytes);
    QCOMPARE(int(file.ExitCount), count);
    QCOMPARE(file.Entries, entries);
}

void RecordFilesTest::unreadBytesChangeNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("fill"); // -1: random bytes

    const std::pair<const char*, Kind> kinds[] = {{"hidden objects", Kind::HiddenObjects},
                                                  {"monsters", Kind::Monsters},
                                                  {"exits", Kind::Exits}};
    // Each fill would change a word read by mistake in its own way: 0xff bytes make -1, and 0x80
    // bytes make -32640.
    const std::pair<const char*, int> fills[] = {{"zeros", 0x00}, {"0xff", 0xff}, {"0x80", 0x80}, {"random", -1}};
    for (const auto& [name, kind] : kinds) {
        for (const auto& [fillName, fill] : fills)
            QTest::addRow("%s, %s", name, fillName) << kind << fill;
    }
}

void RecordFilesTest::unreadBytesChangeNothing()
{
    QFETCH(Kind, kind);
    QFETCH(int, fill);

    constexpr int kRecords = 4;
    const QByteArray clean = SomeFile(kind, kRecords);
    // A mask over the file: 1 marks a byte the parser may look at, 0 one that is open to junk.
    // Each replacement is as long as what it replaces, so the offsets stay in step.
    QByteArray used(clean.size(), '\0');
    for (const auto& [offset, length] : UsedBytes(kind, kRecords))
        used.replace(offset, length, QByteArray(length, '\1'));

    // The gaps, the unused words and bytes after the last record.
    QRandomGenerator random(12345);
    // The 500 added bytes have room for eight more exits at 56 bytes each, so it is the stored
    // count that has to stop the parser.
    QByteArray junk = clean + QByteArray(500, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i) {
        // The length test comes first because the mask ends where the clean file does; the bytes
        // beyond it are all overwritten.
        if (i >= used.size() || used[i] == '\0')
            junk[i] = char(fill >= 0 ? fill : random.bounded(256));
    }

    const QStringList expected = ParseAndDescribe(kind, clean);
    // Five lines are expected here, so the comparison below cannot pass on two results that are
    // equally empty.
    QCOMPARE(expected.size(), kRecords + 1);
    QCOMPARE(ParseAndDescribe(kind, junk), expected);
}

void RecordFilesTest::loadFromFolder_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("decoyName"); // a file of another map that must not be read

    // In this row the decoy differs by a leading zero, in the next ones by the sign, so a loader
    // that pads the number or drops its sign would pick it up.
    QTest::newRow("hidden objects of 9") << Kind::HiddenObjects << 9 << "9.map.items.server"
                                         << "09.map.items.server";
    QTest::newRow("hidden objects of -3") << Kind::HiddenObjects << -3 << "-3.map.items.server"
                                          << "3.map.items.server";
    QTest::newRow("monsters of 9") << Kind::Monsters << 9 << "9.map.monsters.server"
                                   << "-9.map.monsters.server";
    QTest::newRow("monsters of -3") << Kind::Monsters << -3 << "-3.map.monsters.server"
                                    << "3.map.monsters.server";
    QTest::newRow("exits of -32768") << Kind::Exits << -32768 << "-32768.map.exits.client"
                                     << "32767.map.exits.client";
    // Here the decoy has the name of the same map's monster file but holds exit records, so a
    // loader that took the wrong suffix would still find something readable.
    QTest::newRow("exits of -3") << Kind::Exits << -3 << "-3.map.exits.client"
                                 << "-3.map.monsters.server";
}

void RecordFilesTest::loadFromFolder()
{
    QFETCH(Kind, kind);
    QFETCH(int, number);
    QFETCH(QString, fileName);
    QFETCH(QString, decoyName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray bytes = SomeFile(kind, 3);
    QVERIFY(WriteFileBytes(dir.filePath(fileName), bytes));
    // Five records against three: if the decoy were read, six lines would come back instead of
    // four.
    QVERIFY(WriteFileBytes(dir.filePath(decoyName), SomeFile(kind, 5)));
    // Taken after both files are written. The second snapshot, after the load, shows that reading
    // left the folder as it was.
    const QStringList before = FolderSnapshot(dir.path());

    const QStringList loaded = LoadAndDescribe(kind, dir.path(), MapNumber(number));
    QCOMPARE(loaded.size(), 4);
    QCOMPARE(loaded, ParseAndDescribe(kind, bytes));
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

void RecordFilesTest::loadMissingFile_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("folderInItsPlace");

    QTest::newRow("hidden objects of -3") << Kind::HiddenObjects << -3 << "-3.map.items.server" << false;
    QTest::newRow("monsters of -3") << Kind::Monsters << -3 << "-3.map.monsters.server" << false;
    QTest::newRow("exits of -3") << Kind::Exits << -3 << "-3.map.exits.client" << false;
    QTest::newRow("hidden objects, a folder in its place") << Kind::HiddenObjects << 4 << "4.map.items.server" << true;
    QTest::newRow("monsters, a folder in its place") << Kind::Monsters << 4 << "4.map.monsters.server" << true;
    QTest::newRow("exits, a folder in its place") << Kind::Exits << 4 << "4.map.exits.client" << true;
}

void RecordFilesTest::loadMissingFile()
{
    QFETCH(Kind, kind);
    QFETCH(int, number);
    QFETCH(QString, fileName);
    QFETCH(bool, folderInItsPlace);

    // The map's other files and the same file of the map -n are all there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (Kind other : {Kind::HiddenObjects, Kind::Monsters, Kind::Exits}) {
        if (other != kind)
            QVERIFY(WriteFileBytes(dir.filePath(QString::number(number) + Suffix(other)), SomeFile(other, 2)));
    }
    QVERIFY(WriteFileBytes(dir.filePath(QString::number(-number) + Suffix(kind)), SomeFile(kind, 2)));
    // A folder with the file's name must count as missing, even when a readable file of that name
    // lies inside it.
    if (folderInItsPlace) {
        QVERIFY(QDir(dir.path()).mkdir(fileName));
        QVERIFY(WriteFileBytes(dir.filePath(fileName + "/" + fileName), SomeFile(kind, 2)));
    }
    const QStringList before = FolderSnapshot(dir.path());

    // Exactly one line: a missing file reads as count 0 without records, the same as an empty one.
    QCOMPARE(LoadAndDescribe(kind, dir.path(), MapNumber(number)), QStringList{"count 0"});
    QCOMPARE(FolderSnapshot(dir.path()), before);
    // For a plain missing file this expects false, so the load must not have created the file.
    QCOMPARE(QFileInfo::exists(dir.filePath(fileName)), folderInItsPlace);
}

void RecordFilesTest::loadLargestFile_data()
{
    QTest::addColumn<Kind>("kind");

    QTest::newRow("hidden objects") << Kind::HiddenObjects;
    QTest::newRow("monsters") << Kind::Monsters;
    QTest::newRow("exits") << Kind::Exits;
}

// The reader reads no more of a file than the largest count can use; the last
// of 32767 records must still be inside that.
void RecordFilesTest::loadLargestFile()
{
    QFETCH(Kind, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray bytes = SomeFile(kind, 32767);
    const QStringList expected = ParseAndDescribe(kind, bytes);
    QCOMPARE(expected.size(), 32768);
    QCOMPARE(expected.first(), QStringLiteral("count 32767"));
    // Made anew from the generator, so the reference is known to reach the last record before the
    // loaded file is compared with it.
    const QString lastRecord = kind == Kind::HiddenObjects ? Describe(SomeObjects(32767).last())
        : kind == Kind::Monsters                           ? Describe(SomeMonsters(32767).last())
                                                           : Describe(SomeExits(32767).last());
    QCOMPARE(expected.last(), lastRecord);

    // Only X and Y of the last hidden object are needed; the rest may be gone.
    if (kind == Kind::HiddenObjects)
        bytes.truncate(kHiddenObjectFirstRecord + kHiddenObjectRecordSize * 32766 + 4);
    // The added bytes make the file longer than the largest count can use, so the load must take
    // the part it needs and not refuse the file for its size. For hidden objects they also land
    // where the rest of the last record was cut off.
    QVERIFY(WriteFileBytes(dir.filePath("32767" + Suffix(kind)), bytes + QByteArray(1000, '\x7f')));

    QCOMPARE(LoadAndDescribe(kind, dir.path(), 32767), expected);
}

// The loader reads every map's record files into one buffer kept from load
// to load, and the world index tells changed files by the stamp: the stamp
// must be that of the file parsed, and a smaller file must not cost the
// buffer its memory.
void RecordFilesTest::sharedReaderStampsAndKeepsItsBuffer()
{
    QTemporaryDir dir;
    const OpenFolder folder(dir.path());
    QList<ExitEntry> many(2000, ExitEntry{1, 2, 3, 4, 5, 0, 0});
    QVERIFY(WriteFileBytes(MapFilePath(dir.path(), 1, MapFile::Exits), ExitFileBytes(many)));
    QVERIFY(WriteFileBytes(MapFilePath(dir.path(), 2, MapFile::Exits), ExitFileBytes(many.first(3))));

    QByteArray buffer;
    // The large file is read first so that the buffer grows to its full size. In the other order
    // the second read would need more room, and the address could change.
    const MapRecords<ExitFile> large = ReadExits(folder, 1, buffer);
    QCOMPARE(large.File.Entries, many);
    QCOMPARE(large.Stamp, StampOfFile(MapFilePath(dir.path(), 1, MapFile::Exits)));
    const char* memory = buffer.constData();
    const MapRecords<ExitFile> small = ReadExits(folder, 2, buffer);
    QCOMPARE(small.File.Entries, many.first(3));
    QCOMPARE(small.Stamp, StampOfFile(MapFilePath(dir.path(), 2, MapFile::Exits)));
    QCOMPARE(buffer.constData(), memory);

    // Missing: an empty file's values and no file's stamp, whatever the
    // buffer held before.
    const MapRecords<MonsterFile> none = ReadMonsters(folder, 1, buffer);
    // Map 1 has an exit file but no monster file, so the buffer still holds exits when this read
    // begins, and none of them may show in the result.
    QVERIFY(!none.Stamp.isFile());
    QCOMPARE(none.File.RecordCount, 0);
    QVERIFY(none.File.Entries.isEmpty());
    QVERIFY(buffer.isEmpty());
}

QTEST_GUILESS_MAIN(RecordFilesTest)
#include "test_record_files.moc"
