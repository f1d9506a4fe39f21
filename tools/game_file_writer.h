#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/monster_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace mapview {

// The inverse of the readers: files in the game's layouts. Each takes the
// count to store separately from the records, so a file may promise more or
// fewer records than it holds. Bytes the viewer never reads are filled with a
// pattern, so that a reader that looks at the wrong offset shows it.

QByteArray EncodeWindows1251(const QString& text); // characters outside the code page become '?'

// A title file of the given length (at least 60) with the field at size - 60;
// the field is cut or padded with NUL to 30 bytes.
QByteArray TitleFileBytes(const QByteArray& field, int fileLength = 120);
QByteArray HiddenObjectFileBytes(const QList<HiddenObject>& objects, std::optional<int16_t> storedCount = {});
QByteArray MonsterFileBytes(const QList<MonsterEntry>& monsters, std::optional<int16_t> storedCount = {});
QByteArray ExitFileBytes(const QList<ExitEntry>& exits, std::optional<int16_t> storedCount = {});

struct ItemSpec {
    QString Name;
    QString InfoText;
    uint8_t PictureNumber = 0;
};
// Record 0 is filler; item n is items[n - 1].
QByteArray ItemDatabaseBytes(const QList<ItemSpec>& items);

bool WriteFileBytes(const QString& path, const QByteArray& bytes);

} // namespace mapview
