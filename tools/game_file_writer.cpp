/*
 * Builds the game's files as byte arrays in memory: text fields, coordinate lists, stat blocks and
 * item records. A builder first takes a buffer of the final size from Filler and then writes its
 * known fields over it, so the fill has to come first and bytes left alone keep the pattern.
 * Different seeds shift the pattern from one kind of file to the next. WriteFileBytes is the step
 * that touches the disk.
 */
#include "tools/game_file_writer.h"

#include "data/item_database.h"
#include "data/map_title.h"
#include "data/windows1251.h"
#include "tools/little_endian.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace mapview {

namespace {

// Unread bytes: a pattern that is neither zero nor plausible values.
QByteArray Filler(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The buffer starts uninitialized, so the loop has to reach its last byte. With seed 1, byte 0
    // is 0xA5 ^ 37 = 0x80.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(0xA5 ^ ((i + seed) * 37));
    return bytes;
}

} // namespace

// Looks each UTF-16 unit up in a table made once by decoding all 256 byte values, which keeps it
// the inverse of DecodeWindows1251. A surrogate pair counts as two units and is looked up twice.
QByteArray EncodeWindows1251(const QString& text)
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            t.insert(DecodeWindows1251(QByteArrayView(&byte, 1)).at(0).unicode(), byte);
        }
        return t;
    }();
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(table.value(c.unicode(), '?'));
    return out;
}

QByteArray TitleFileBytes(const QByteArray& field, int fileLength)
{
    // A fileLength below the field's distance from the end is raised to it, or the field would
    // start before byte 0.
    QByteArray bytes = Filler(qMax(fileLength, kTitleFieldDistanceFromEnd), 1);
    QByteArray padded = field.left(kTitleFieldLength);
    padded.append(QByteArray(kTitleFieldLength - padded.size(), '\0'));
    bytes.replace(bytes.size() - kTitleFieldDistanceFromEnd, kTitleFieldLength, padded);
    return bytes;
}

QByteArray HiddenObjectFileBytes(const QList<HiddenObject>& objects, std::optional<int16_t> storedCount)
{
    // Records follow the header without gaps, so the size grows with the real list even when
    // storedCount claims another number.
    QByteArray bytes = Filler(kHiddenObjectFirstRecord + kHiddenObjectRecordSize * objects.size(), 2);
    PutInt16(bytes, 0, storedCount.value_or(int16_t(objects.size())));
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const qsizetype at = kHiddenObjectFirstRecord + kHiddenObjectRecordSize * i;
        PutInt16(bytes, at, objects[i].X);
        PutInt16(bytes, at + 2, objects[i].Y);
    }
    return bytes;
}

QByteArray MonsterFileBytes(const QList<MonsterEntry>& monsters, std::optional<int16_t> storedCount)
{
    // The last record ends with its stats block.
    const qsizetype size =
        monsters.isEmpty() ? 2 : kMonsterFirstBlock + kMonsterRecordStride * (monsters.size() - 1) + kMonsterBlockSize;
    QByteArray bytes = Filler(size, 3);
    PutInt16(bytes, 0, storedCount.value_or(int16_t(monsters.size())));
    for (qsizetype i = 0; i < monsters.size(); ++i) {
        const qsizetype block = kMonsterFirstBlock + kMonsterRecordStride * i;
        const MonsterEntry& m = monsters[i];
        // Pairs of word index and value; word 9 lands 18 bytes into the block. Words not listed,
        // such as 1 and 8, keep the filler.
        const std::pair<int, int16_t> words[] = {{0, m.Kind},        {2, m.HP},       {3, m.X},      {4, m.Y},
                                                 {5, m.Attack},      {6, m.Defence},  {7, m.Resist}, {9, m.AttackRange},
                                                 {10, m.Experience}, {16, m.RarItem}, {18, m.Guard}};
        for (const auto& [word, value] : words)
            PutInt16(bytes, block + 2 * word, value);
    }
    return bytes;
}

QByteArray ExitFileBytes(const QList<ExitEntry>& exits, std::optional<int16_t> storedCount)
{
    // A file of n exits is 2 + 56 n bytes, its last block ending 26 bytes early.
    QByteArray bytes = Filler(qMax<qsizetype>(2 + kExitRecordStride * exits.size(),
                                              exits.isEmpty() ? 2
                                                              : kExitFirstBlock +
                                                      kExitRecordStride * (exits.size() - 1) + kExitBlockSize),
                              4);
    PutInt16(bytes, 0, storedCount.value_or(int16_t(exits.size())));
    for (qsizetype i = 0; i < exits.size(); ++i) {
        const qsizetype block = kExitFirstBlock + kExitRecordStride * i;
        const ExitEntry& e = exits[i];
        // Eight consecutive words from the start of the block. The seventh, at byte 12, is a fixed
        // value and not taken from the entry.
        const int16_t words[] = {e.X,         e.Y, e.ArrivalX, e.ArrivalY, e.TargetMap, e.RequiredItem, int16_t(0x5a5a),
                                 e.LevelLimit};
        for (int w = 0; w < 8; ++w)
            PutInt16(bytes, block + 2 * w, words[w]);
    }
    return bytes;
}

QByteArray ItemDatabaseBytes(const QList<ItemSpec>& items)
{
    QByteArray bytes = Filler(kItemRecordSize * (items.size() + 1), 5);
    // Text is encoded before it is cut, so length counts bytes of the file. A text that fills the
    // field leaves no room for a closing NUL.
    const auto putText = [&](qsizetype at, const QString& text, qsizetype length) {
        QByteArray field = EncodeWindows1251(text).left(length);
        field.append(QByteArray(length - field.size(), '\0'));
        bytes.replace(at, length, field);
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        const qsizetype record = kItemRecordSize * (i + 1);
        putText(record, items[i].Name, kItemNameLength);
        putText(record + kItemInfoTextOffset, items[i].InfoText, kItemInfoTextLength);
        bytes[record + kItemPictureNumberOffset] = char(items[i].PictureNumber);
    }
    return bytes;
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncation drops the tail of a longer file already there. A short write counts as failure,
    // as does a folder that could not be made, since the open then fails.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace mapview
