/*
 * Turns the data records into text so that a failed QCOMPARE shows their field values. QCOMPARE
 * finds a toString overload through the record's namespace, that overload calls the matching
 * Describe, and the text goes back as a heap copy. The Describe functions stay in the testing
 * namespace, where tests can also call them directly for messages of their own.
 */
#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/item_database.h"
#include "data/monster_file.h"
#include "tests/support/folder_snapshot.h"
#include "tools/little_endian.h"

#include <QTest>

namespace mapview::testing {

inline QString Describe(const HiddenObject& o)
{
    return QStringLiteral("(%1, %2)").arg(o.X).arg(o.Y);
}

inline QString Describe(const MonsterEntry& m)
{
    return QStringLiteral("kind %1 hp %2 at (%3, %4) att %5 def %6 res %7 range %8 exp %9 rar %10 guard %11")
        .arg(m.Kind)
        .arg(m.HP)
        .arg(m.X)
        .arg(m.Y)
        .arg(m.Attack)
        .arg(m.Defence)
        .arg(m.Resist)
        .arg(m.AttackRange)
        .arg(m.Experience)
        .arg(m.RarItem)
        .arg(m.Guard);
}

inline QString Describe(const ExitEntry& e)
{
    // arg() fills the lowest-numbered marker left, wherever it stands in the text. The fifth
    // value, TargetMap, therefore lands in %5, ahead of the arrival point in %3 and %4.
    return QStringLiteral("at (%1, %2) to map %5 (%3, %4) item %6 level %7")
        .arg(e.X)
        .arg(e.Y)
        .arg(e.ArrivalX)
        .arg(e.ArrivalY)
        .arg(e.TargetMap)
        .arg(e.RequiredItem)
        .arg(e.LevelLimit);
}

// NULs are shown, so that fields of different length tell apart.
inline QString Visible(QString text)
{
    return QLatin1Char('"') + text.replace(QChar(0), QLatin1String("\\0")) + QLatin1Char('"');
}

inline QString Describe(const ItemRecord& r)
{
    return QStringLiteral("picture %1 name %2 (%3 characters) text %4 (%5 characters)")
        .arg(r.PictureNumber)
        .arg(Visible(r.Name))
        .arg(r.Name.size())
        .arg(Visible(r.InfoText))
        .arg(r.InfoText.size());
}

} // namespace mapview::testing

// Readable failure messages for the records, found by QCOMPARE through ADL.
namespace mapview {

inline char* toString(const HiddenObject& o)
{
    // QTest frees the returned string with delete[], so it must come from qstrdup, which allocates
    // with new[].
    return qstrdup(testing::Describe(o).toUtf8().constData());
}
inline char* toString(const MonsterEntry& m)
{
    return qstrdup(testing::Describe(m).toUtf8().constData());
}
inline char* toString(const ExitEntry& e)
{
    return qstrdup(testing::Describe(e).toUtf8().constData());
}
inline char* toString(const ItemRecord& r)
{
    return qstrdup(testing::Describe(r).toUtf8().constData());
}

} // namespace mapview
