/*
 * Tests how an item's record is located and read: from the map folder to the item root, from there
 * to items.dat and the pictures, then from an item number to a byte offset and the fields stored
 * there. Rows of database bytes go through ParseItemRecord in memory and through ReadItemRecord on
 * a file, and both must give the same record. Tests that touch the disk work in a temporary folder
 * of their own and check that reading leaves it unchanged.
 */
#include "data/item_database.h"
#include "tests/data/data_test_support.h"
#include "tools/game_file_writer.h"

#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

// The text must fit in length. "Sword" padded to 40 becomes five letters and 35 NULs, and those
// NULs count when records are compared.
QString Padded(const QString& text, qsizetype length)
{
    return text + QString(length - text.size(), QChar(0));
}

ItemRecord Record(const QString& name, const QString& infoText, uint8_t picture)
{
    return {Padded(name, kItemNameLength), Padded(infoText, kItemInfoTextLength), picture};
}

} // namespace

// QTest runs a slot such as itemRoot once for each row that itemRoot_data adds, so the two names
// must change together.
class ItemDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void itemRoot_data();
    void itemRoot();
    void itemRecordOffset_data();
    void itemRecordOffset();
    void itemPaths_data();
    void itemPaths();

    void readRecord_data();
    void readRecord();
    void readLastPossibleRecord();
    void readMissingDatabase_data();
    void readMissingDatabase();
};

void ItemDatabaseTest::itemRoot_data()
{
    QTest::addColumn<QString>("dataFolder");
    QTest::addColumn<QString>("root"); // null: none

    QTest::newRow("four-letter folder") << "/game/maps"
                                        << "/game/";
    QTest::newRow("longer folder") << "/game/abcdefgh"
                                   << "/game/";
    QTest::newRow("shorter folder") << "/game/ab"
                                    << "/game/";
    QTest::newRow("trailing separator") << "/game/maps/"
                                        << "/game/";
    QTest::newRow("deeper") << "/home/player/game/maps"
                            << "/home/player/game/";
    QTest::newRow("folder below the root") << "/maps"
                                           << "/";
    // Nothing lies above these two folders, so no root is expected. The value must be a null
    // QString, because itemRoot asks isNull and would take an empty, non-null string for an
    // expected root.
    QTest::newRow("root") << "/" << QString();
    QTest::newRow("empty") << "" << QString();
}

void ItemDatabaseTest::itemRoot()
{
    QFETCH(QString, dataFolder);
    QFETCH(QString, root);

    const std::optional<QString> result = ItemRoot(dataFolder);
    QCOMPARE(result.has_value(), !root.isNull());
    if (result)
        QCOMPARE(*result, root);
}

void ItemDatabaseTest::itemRecordOffset_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("offset");

    // Records are 738 bytes long and record 0 fills the start of the file, so item n starts at n *
    // 738.
    QTest::newRow("1") << 1 << 738;
    QTest::newRow("2") << 2 << 1476;
    // 45 * 738 = 33210 does not fit in a signed 16-bit number, although the item number itself is
    // one.
    QTest::newRow("45, beyond 32767") << 45 << 33210;
    QTest::newRow("32767") << 32767 << 24182046;
    // Zero and negative items give offset 0, not a position before the start of the file.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-5") << -5 << 0;
    QTest::newRow("-32768") << -32768 << 0;
}

void ItemDatabaseTest::itemRecordOffset()
{
    QFETCH(int, item);
    QFETCH(int, offset);

    QCOMPARE(ItemRecordOffset(int16_t(item)), offset);
}

void ItemDatabaseTest::itemPaths_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<QString>("path");

    QTest::newRow("17") << 17 << "/game/tga/items/17.bmp000.png";
    QTest::newRow("0") << 0 << "/game/tga/items/0.bmp000.png";
    QTest::newRow("200") << 200 << "/game/tga/items/200.bmp000.png";
    QTest::newRow("255") << 255 << "/game/tga/items/255.bmp000.png";
}

void ItemDatabaseTest::itemPaths()
{
    QFETCH(int, picture);
    QFETCH(QString, path);

    const QString root = *ItemRoot(QStringLiteral("/game/maps"));
    // The rows stay within 0 to 255, so the cast to a byte keeps their value.
    QCOMPARE(ItemPicturePath(root, uint8_t(picture)), path);
    QCOMPARE(ItemDatabasePath(root), QStringLiteral("/game/tga/items/items.dat"));
}

void ItemDatabaseTest::readRecord_data()
{
    QTest::addColumn<QByteArray>("database");
    QTest::addColumn<int>("item");
    QTest::addColumn<ItemRecord>("record");

    const ItemSpec key{QStringLiteral("Ключ от ворот"), QStringLiteral("Открывает северные ворота."), 17};
    const ItemSpec sword{QStringLiteral("Sword"), QStringLiteral("Sharp."), 200};
    // Name and text fill their 40 and 127 characters completely, so no NUL ends them and the
    // trailing spaces must come back as well.
    const ItemSpec full{QStringLiteral("Sword of the North").leftJustified(40, QLatin1Char('.')),
                        QStringLiteral("Ends in spaces").leftJustified(127, QLatin1Char(' ')), 255};
    const ItemRecord keyRecord = Record(key.Name, key.InfoText, 17);
    const ItemRecord swordRecord = Record(sword.Name, sword.InfoText, 200);

    const QByteArray one = ItemDatabaseBytes({key}); // records 0 and 1: 1476 bytes
    const QByteArray three = ItemDatabaseBytes({key, sword, full});

    QTest::newRow("item 1 of a 1476-byte database") << one << 1 << keyRecord;
    QTest::newRow("five letters and 35 NULs, picture 200") << three << 2 << swordRecord;
    QTest::newRow("fields without NUL") << three << 3 << ItemRecord{full.Name, full.InfoText, 255};

    QList<ItemSpec> fifty;
    // Pictures reach 50 * 5 = 250 at most and so fit in a byte; item 45 gets 225.
    for (int i = 1; i <= 50; ++i)
        fifty.append({QStringLiteral("Item %1").arg(i), QStringLiteral("Text %1").arg(i), uint8_t(i * 5)});
    QTest::newRow("item 45 at offset 33210")
        << ItemDatabaseBytes(fifty) << 45 << Record(QStringLiteral("Item 45"), QStringLiteral("Text 45"), 225);

    // Item 2 would start at 2 * 738 = 1476, which is the size of this database. With no bytes to
    // read, the fields are empty rather than full of NULs.
    QTest::newRow("record starts at the end") << one << 2 << ItemRecord{};
    QTest::newRow("record far beyond the end") << one << 32767 << ItemRecord{};
    QTest::newRow("empty database") << QByteArray() << 1 << ItemRecord{};

    // Fields cut by the end of the file give the bytes that are there.
    QTest::newRow("name cut") << one.left(738 + 20) << 1 << ItemRecord{keyRecord.Name.first(20), QString(), 0};
    QTest::newRow("name whole, nothing after") << one.left(738 + 40) << 1 << ItemRecord{keyRecord.Name, QString(), 0};
    // The text starts 80 bytes into the record, at 738 + 80 = 818. The 50 characters left are the
    // 26 of the sentence and 24 NULs.
    QTest::newRow("text cut") << one.left(818 + 50) << 1 << ItemRecord{keyRecord.Name, keyRecord.InfoText.first(50), 0};
    // The picture byte of item 1 is at offset 1336, which a file of 1336 bytes just fails to
    // reach, so the picture is 0. One byte more completes the record, even though the file still
    // ends before 1476.
    QTest::newRow("picture byte missing") << one.left(1336) << 1 << ItemRecord{keyRecord.Name, keyRecord.InfoText, 0};
    QTest::newRow("picture byte is the last byte") << one.left(1337) << 1 << keyRecord;
}

void ItemDatabaseTest::readRecord()
{
    QFETCH(QByteArray, database);
    QFETCH(int, item);
    QFETCH(ItemRecord, record);

    QCOMPARE(ParseItemRecord(database, int16_t(item)), record);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = ItemDatabasePath(dir.path() + "/");
    // The temporary folder is empty at this point, so the write has to create tga/items too.
    QVERIFY(WriteFileBytes(path, database));
    const QStringList before = FolderSnapshot(dir.path());
    QCOMPARE(ReadItemRecord(path, int16_t(item)), record);
    QCOMPARE(FolderSnapshot(dir.path()), before);
}

// Item 32767 lies at 24182046; a sparse file keeps the fixture small on disk.
void ItemDatabaseTest::readLastPossibleRecord()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = ItemDatabasePath(dir.path() + "/");
    QVERIFY(WriteFileBytes(path, QByteArray()));
    // Dropping the 738 bytes of record 0 leaves the bytes of item 1, which are written below in
    // the place of item 32767.
    const QByteArray record = ItemDatabaseBytes({{QStringLiteral("Last"), QStringLiteral("Very last."), 99}}).mid(738);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(24182046));
    QCOMPARE(file.write(record), record.size());
    file.close();

    QCOMPARE(ReadItemRecord(path, 32767), Record(QStringLiteral("Last"), QStringLiteral("Very last."), 99));
    // Item 32766 lies in the gap before the written record, and the gap reads as zeros. It is
    // inside the file, so its name is 40 NULs and not the empty name of a record past the end.
    QCOMPARE(ReadItemRecord(path, 32766).Name, QString(40, QChar(0)));
}

void ItemDatabaseTest::readMissingDatabase_data()
{
    QTest::addColumn<QStringList>("folders"); // made below the item root

    QTest::newRow("no tga folder") << QStringList{};
    QTest::newRow("no items.dat") << QStringList{"tga/items"};
    // Here the path exists but cannot be read as a file, and the result must still be the empty
    // record.
    QTest::newRow("a folder in its place") << QStringList{"tga/items/items.dat"};
}

void ItemDatabaseTest::readMissingDatabase()
{
    QFETCH(QStringList, folders);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& folder : folders)
        QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString path = ItemDatabasePath(dir.path() + "/");
    // True only for the row that puts a folder at the path; the last check makes sure that reading
    // neither creates nor removes anything there.
    const bool existed = QFileInfo::exists(path);
    const QStringList before = FolderSnapshot(dir.path());

    QCOMPARE(ReadItemRecord(path, 1), ItemRecord{});
    QCOMPARE(ReadItemRecord(path, 0), ItemRecord{});
    QCOMPARE(FolderSnapshot(dir.path()), before);
    QCOMPARE(QFileInfo::exists(path), existed);
}

QTEST_GUILESS_MAIN(ItemDatabaseTest)
#include "test_item_database.moc"
