#include "ui/map_canvas.h"

#include "scene/hover_texts.h"
#include "scene/map_rendering.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <utility>

namespace mapview {

namespace {

// The part of a marker's square that lies in an area of the given size.
QRect VisiblePart(QPoint topLeft, int size, QSize area)
{
    return QRect(topLeft, QSize(size, size)).intersected(QRect(QPoint(0, 0), area));
}

} // namespace

MapCanvas::MapCanvas(QWidget* parent) : PictureBox(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setMouseTracking(true);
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
    shownStale_ = true;
}

void MapCanvas::setMonsterMarkers(QList<MonsterMarker> markers)
{
    monsters_ = std::move(markers);
    hitMapStale_ = true;
}

void MapCanvas::setExitMarkers(QList<ExitMarker> markers)
{
    exits_ = std::move(markers);
    hitMapStale_ = true;
    shownStale_ = true;
    update();
}

void MapCanvas::rebuildHitMap()
{
    const QSize area = contentsRect().size();
    hitMap_.fill(0, qsizetype(area.width()) * area.height());
    const auto enter = [&](QPoint topLeft, int size, int32_t value) {
        const QRect part = VisiblePart(topLeft, size, area);
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::fill_n(hitMap_.begin() + qsizetype(y) * area.width() + part.left(), part.width(), value);
    };
    for (qsizetype i = 0; i < monsters_.size(); ++i)
        enter(monsters_[i].TopLeft, MonsterMarker::kSize, int32_t(i + 1));
    for (qsizetype i = 0; i < exits_.size(); ++i)
        enter(exits_[i].TopLeft, ExitMarker::kSize, -int32_t(i + 1));
    hitMapStale_ = false;
}

void MapCanvas::resizeEvent(QResizeEvent* event)
{
    PictureBox::resizeEvent(event);
    hitMapStale_ = true;
}

const QImage& MapCanvas::imageToShow()
{
    if (shownStale_) {
        const QImage& picture = image();
        if (exits_.isEmpty() || picture.isNull()) {
            shown_ = picture;
        } else {
            if (shown_.size() != picture.size() || shown_.format() != picture.format() || !shown_.isDetached())
                shown_ = QImage(picture.size(), picture.format());
            std::memcpy(shown_.bits(), picture.constBits(), size_t(picture.sizeInBytes()));
            for (const ExitMarker& exit : std::as_const(exits_))
                DrawExitSquare(shown_, QRect(exit.TopLeft, QSize(ExitMarker::kSize, ExitMarker::kSize)));
        }
        shownStale_ = false;
    }
    return shown_;
}

bool MapCanvas::inDrawingArea(QPoint widgetPoint) const
{
    return contentsRect().contains(widgetPoint);
}

MapCanvas::Hit MapCanvas::hitAt(QPoint widgetPoint)
{
    return inDrawingArea(widgetPoint) ? hitInDrawingArea(widgetPoint) : Hit{};
}

MapCanvas::Hit MapCanvas::hitInDrawingArea(QPoint widgetPoint)
{
    if (hitMapStale_)
        rebuildHitMap();
    const QPoint p = widgetPoint - contentsRect().topLeft();
    const qsizetype cell = qsizetype(p.y()) * contentsRect().width() + p.x();
    if (cell >= hitMap_.size())
        return {};
    const int32_t value = hitMap_[cell];
    if (value > 0)
        return {Hit::Kind::Monster, value};
    if (value < 0)
        return {Hit::Kind::Exit, -value};
    return {};
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!inDrawingArea(at))
        return;
    const Hit hit = hitInDrawingArea(at);
    switch (hit.Type) {
    case Hit::Kind::Monster:
        emit monsterHovered(hit.Index);
        break;
    case Hit::Kind::Exit:
        emit exitHovered(hit.Index);
        break;
    case Hit::Kind::None:
        emit cursorMoved(at - contentsRect().topLeft());
        break;
    }
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    const Hit hit = hitAt(event->position().toPoint());
    pressedExit_ = event->button() == Qt::LeftButton && hit.Type == Hit::Kind::Exit ? hit.Index : 0;
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const Hit hit = hitAt(event->position().toPoint());
    const int pressed = std::exchange(pressedExit_, 0);
    // A click is a press and release on the same marker. The handler loads a
    // map and replaces every marker, this one included, so nothing here may
    // touch marker state after it.
    lastReleaseClicked_ = event->button() == Qt::LeftButton && hit.Type == Hit::Kind::Exit && hit.Index == pressed;
    if (lastReleaseClicked_)
        emit exitClicked(hit.Index);
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers a double-click's second press as this event. After a click
    // that travelled, the pointer now lies over the map arrived at, and an
    // exit there must not take the player on a second journey.
    if (std::exchange(lastReleaseClicked_, false)) {
        pressedExit_ = 0;
        return;
    }
    mousePressEvent(event);
}

bool MapCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = hitAt(help->pos());
        if (hit.Type == Hit::Kind::Exit) {
            const ExitMarker& marker = exits_[hit.Index - 1];
            const QRect area(toWidget(marker.TopLeft), QSize(ExitMarker::kSize, ExitMarker::kSize));
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(ExitToolTip(marker.TargetMap)), this, area);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return PictureBox::event(event);
}

} // namespace mapview
