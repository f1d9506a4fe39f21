/*
 * Composes the picture a canvas shows and turns mouse events into marker hits. A new picture, a
 * redraw or a route signal only marks the composed image stale; imageToShow() rebuilds it when it
 * is next asked for, so several changes in between cost one rebuild. Mouse events pass through
 * hitAt(), which asks the session's marker index, and go on to pointer_, which works on the same
 * session.
 */
#include "ui/map_canvas.h"

#include "scene/map_rendering.h"
#include "scene/route_ring.h"
#include "ui/map_session.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <cstring>

namespace mapview {

MapCanvas::MapCanvas(MapSession& session, QWidget* parent) : PictureBox(parent), session_(session), pointer_(session)
{
    setObjectName(QStringLiteral("Picture1"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // report nothing.
    setMouseTracking(true);
    // A press names an exit by its index; after a load (from a list, by key)
    // that index is another map's exit, and the release must not take it.
    connect(&session_, &MapSession::mapShown, this, [this] { pointer_.cancelPress(); });
    connect(&session_, &MapSession::routeStarted, this, &MapCanvas::routeChanged);
    connect(&session_, &MapSession::routeAdvanced, this, &MapCanvas::routeChanged);
    connect(&session_, &MapSession::routeLost, this, &MapCanvas::routeChanged);
    connect(&session_, &MapSession::routeArrived, this, &MapCanvas::routeChanged);
    connect(&session_, &MapSession::routeStopped, this, &MapCanvas::routeChanged);
}

void MapCanvas::routeChanged()
{
    // The picture itself is unchanged here, so only this flag and the update bring the ring to its
    // new place or remove it.
    shownStale_ = true;
    update();
}

void MapCanvas::setPicture(const QImage& picture)
{
    PictureBox::setPicture(picture); // asks for a repaint itself
    shownStale_ = true;
}

void MapCanvas::redraw(const std::function<void(QImage&)>& draw)
{
    // A shown image that is the picture itself would make the picture's
    // memory shared, and new memory for every map.
    if (shown_.constBits() == image().constBits())
        shown_ = QImage();
    PictureBox::redraw(draw);
    // The new picture may have the old one's size and format, so nothing in the image itself tells
    // imageToShow() that its pixels changed.
    shownStale_ = true;
}

QList<MonsterMarker> MapCanvas::monsterMarkers() const
{
    return MonsterMarkers(session_.shownMap());
}

QList<ExitMarker> MapCanvas::exitMarkers() const
{
    return ExitMarkers(session_.shownMap());
}

const QImage& MapCanvas::imageToShow()
{
    if (shownStale_) {
        const QImage& picture = image();
        const QList<ExitEntry>& exits = session_.shownMap().Exits.Entries;
        // Without exits there is nothing to ring either, so the picture can be shared instead of
        // copied.
        if (exits.isEmpty() || picture.isNull()) {
            shown_ = picture;
        } else {
            if (shown_.size() != picture.size() || shown_.format() != picture.format() || !shown_.isDetached())
                shown_ = QImage(picture.size(), picture.format());
            // The copy overwrites the squares and ring of the last build; matching size and format
            // let it run as one block.
            std::memcpy(shown_.bits(), picture.constBits(), size_t(picture.sizeInBytes()));
            for (const ExitEntry& exit : exits)
                DrawExitSquare(shown_, ExitMarkerArea(exit));
            // Not on the bare map, which shows no exits either.
            if (const std::optional<RouteStep> next = session_.nextRouteStep(); next && !session_.plain()) {
                // Painted after the squares, so that the ring lies on top of them.
                QPainter painter(&shown_);
                PaintRouteRing(painter, ExitMarkerArea(next->Entry));
            }
        }
        shownStale_ = false;
    }
    return shown_;
}

MarkerHit MapCanvas::hitAt(QPoint widgetPoint) const
{
    // The canvas shows the rendering's top-left corner, one pixel for one.
    if (!contentsRect().contains(widgetPoint))
        return {};
    // With the contents starting at (2, 2), widget point (12, 7) looks up canvas point (10, 5).
    return session_.markers().at(widgetPoint - contentsRect().topLeft());
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Moves outside the contents are dropped whole, whereas presses and releases there are passed
    // on with an empty hit.
    if (!contentsRect().contains(at))
        return;
    pointer_.moved(hitAt(at), at - contentsRect().topLeft());
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    pointer_.pressed(event->button(), hitAt(event->position().toPoint()));
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    pointer_.released(event->button(), hitAt(event->position().toPoint()));
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    pointer_.doubleClicked(event->button(), hitAt(event->position().toPoint()));
}

// Tooltips prefer the marker under the pointer, then the route's line, and otherwise hide.
// Returning true keeps the base class from handling the event as well.
bool MapCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const MarkerHit hit = hitAt(help->pos());
        const QString text = MarkerToolTip(session_.markers(), hit, false);
        const QString route = session_.routeText();
        if (!text.isEmpty()) {
            // The marker's area is in canvas coordinates, while showText() expects the widget's;
            // the tip disappears once the pointer leaves that area.
            const QRect area = session_.markers().areaOf(hit).translated(contentsRect().topLeft());
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text), this, area);
        } else if (!route.isEmpty()) {
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(route), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return PictureBox::event(event);
}

} // namespace mapview
