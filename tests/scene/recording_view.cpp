/*
 * Turns each call on the view into one line of text, a kind word, a space and the values, so that
 * a test can compare what was drawn and in what order. callsOf picks the lines of one kind out
 * again and relies on that shape. The picture and the marker lists are also stored whole, since
 * their lines give only a size or a count.
 */
#include "tests/scene/recording_view.h"

namespace mapview {

namespace {

QString Point(QPoint p)
{
    return QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y());
}

QString Colour(QRgb c)
{
    // name() writes #rrggbb, so alpha is not recorded.
    return QColor::fromRgb(c).name();
}

} // namespace

QStringList RecordingView::callsOf(const QString& kind) const
{
    QStringList found;
    // Without the space, "monster" would also match "monsters 3" and "monster-markers 2".
    const QString prefix = kind + QLatin1Char(' ');
    for (const QString& call : calls) {
        if (call.startsWith(prefix))
            found.append(call.mid(prefix.size()));
    }
    return found;
}

void RecordingView::setMapPicture(const QImage& p)
{
    picture = p;
    calls.append(p.isNull() ? QStringLiteral("picture none")
                            : QStringLiteral("picture %1x%2").arg(p.width()).arg(p.height()));
}

void RecordingView::drawRing(QPoint centre, int radius, QRgb colour)
{
    calls.append(QStringLiteral("ring %1 r%2 %3").arg(Point(centre)).arg(radius).arg(Colour(colour)));
}

void RecordingView::drawBox(QPoint corner, QPoint oppositeCorner, QRgb colour)
{
    calls.append(QStringLiteral("box %1 %2 %3").arg(Point(corner), Point(oppositeCorner), Colour(colour)));
}

void RecordingView::setMapLine(const QString& caption)
{
    calls.append(QStringLiteral("line ") + caption);
}

void RecordingView::setHiddenObjectCount(const QString& caption)
{
    calls.append(QStringLiteral("hidden ") + caption);
}

void RecordingView::setMonsterCount(const QString& caption)
{
    calls.append(QStringLiteral("monsters ") + caption);
}

void RecordingView::setMonsterMarkers(QList<MonsterMarker> markers)
{
    // The size is noted before the list is moved away.
    calls.append(QStringLiteral("monster-markers %1").arg(markers.size()));
    monsterMarkers = std::move(markers);
}

void RecordingView::setExitMarkers(QList<ExitMarker> markers)
{
    calls.append(QStringLiteral("exit-markers %1").arg(markers.size()));
    exitMarkers = std::move(markers);
}

} // namespace mapview
