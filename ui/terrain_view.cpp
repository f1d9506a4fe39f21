/*
 * Shows one land of the world, its maps laid out together, as a zoomable picture with markers,
 * tooltips and exits to click. The index builder's result goes to the picture maker, which answers
 * with the lands and a layout; follow() then picks the land to show and showLand() installs it.
 * Painting first draws pictures, which also leaves the rows in view and the rows to outline, and
 * then the overlays that use both. Mouse and tooltip handling goes through hitAt(). Row numbers
 * mean something only within the current layout, so whatever is stored by row is dropped when the
 * layout changes.
 */
#include "ui/terrain_view.h"

#include "data/world_index_builder.h"
#include "scene/hover_texts.h"
#include "scene/monster_figures.h"
#include "scene/picture_cache.h"
#include "ui/map_session.h"
#include "ui/marker_pointer.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mapview {

namespace {

const QColor kTerrainBackground(0x30, 0x30, 0x30);
// How few markers' worth of maps keep their hit tables.
constexpr size_t kKeptMarkerIndexes = 4;
// A title shows on a map at least this large on screen.
constexpr int kLabelMargin = 6;
constexpr int kLeastLabelWidth = 96;

// A guard value of 1 wins over the kind's own colour; a kind without figures is opaque black, so
// its mark still shows.
QRgb MonsterColour(const MonsterEntry& monster)
{
    if (monster.Guard == 1)
        return kMarkRed;
    const std::span<const Figure> figures = KindFigures(monster.Kind);
    return figures.empty() ? 0xff000000u : figures.front().Colour;
}

} // namespace

// Without a cache from the caller the view gets one of its own.
TerrainView::TerrainView(MapSession& session, QWidget* parent)
    : TerrainView(session, std::make_shared<PictureCache>(), parent)
{ }

TerrainView::TerrainView(MapSession& session, std::shared_ptr<PictureCache> cache, QWidget* parent)
    : ZoomableView(kRange, parent), session_(session), builder_(session.worldIndex()),
      pictures_(std::make_unique<TerrainPictures>(session.dataFolder(), std::move(cache))), items_(session.dataFolder())
{
    setObjectName(QStringLiteral("TerrainView"));
    setFrameShape(QFrame::NoFrame);
    // Qt no longer clears the viewport before a paint, so paintEvent() must fill the whole area
    // itself before anything else.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Hovering needs move events while no button is held.
    viewport()->setMouseTracking(true);
    pictures_->setPlain(session_.plain());
    connect(pictures_.get(), &TerrainPictures::picturesChanged, viewport(), qOverload<>(&QWidget::update));
    connect(pictures_.get(), &TerrainPictures::landsLaidOut, this, &TerrainView::onLandsLaidOut);
    connect(&builder_, &WorldIndexBuilder::finished, this, &TerrainView::onIndexFinished);
    connect(&builder_, &WorldIndexBuilder::progress, this,
            [this](int done, int total) { setStatus(tr("Читаются карты мира: %1 из %2").arg(done).arg(total)); });
    connect(&session_, &MapSession::mapShown, this, &TerrainView::follow);
    connect(&session_, &MapSession::plainChanged, this, [this](bool plain) {
        pictures_->setPlain(plain);
        markers_.clear();
        viewport()->update();
    });
    // An index that is ready sends no further finished signal for this view, so its layout is
    // begun here. The answer may come while the view is still hidden; follow() then leaves it
    // waiting for the first show.
    if (builder_.hasIndex())
        onIndexFinished();
    else
        setStatus(tr("Читаются карты мира…"));
}

TerrainView::~TerrainView()
{
    // Needed although hideEvent() does the same: once the base class destructors run, a hide no
    // longer reaches this class's override.
    builder_.letGo(this);
    // The pictures' threads stop and are joined before the view's parts go.
    pictures_.reset();
}

void TerrainView::showEvent(QShowEvent* event)
{
    ZoomableView::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored; only
    // the program's own showing starts the index and catches up with the session.
    if (!event->spontaneous()) {
        startIndex();
        follow();
    }
}

void TerrainView::hideEvent(QHideEvent* event)
{
    ZoomableView::hideEvent(event);
    if (!event->spontaneous())
        builder_.letGo(this);
}

void TerrainView::startIndex()
{
    builder_.watch(this);
    // The builder belongs to the session and may already be at work for another window, so a build
    // is begun only when there is neither an index nor a build under way.
    if (!builder_.hasIndex() && !builder_.isBuilding())
        builder_.start();
}

void TerrainView::setStatus(const QString& text)
{
    if (text == status_)
        return;
    status_ = text;
    emit statusChanged(status_);
    // The text is painted in the view only while there is no land; later only the listeners of
    // statusChanged show it.
    if (!land_)
        viewport()->update();
}

void TerrainView::onIndexFinished()
{
    // A land already on view stays there, and can be used, while its successor is laid out.
    if (!land_)
        setStatus(tr("Раскладываются земли…"));
    pictures_->layOutLands(builder_.index(), session_.shownNumber());
}

void TerrainView::onLandsLaidOut(std::shared_ptr<const WorldLands> lands, std::shared_ptr<const TerrainLayout> layout)
{
    lands_ = std::move(lands);
    freshLayout_ = std::move(layout);
    // Stays set until follow() gets past its check for a hidden view, so lands that arrive
    // meanwhile are still taken up at the next show.
    relaid_ = true;
    follow();
}

void TerrainView::follow()
{
    // A hidden view does no work on a load: it catches up when shown.
    if (!isVisible() || !lands_)
        return;
    const std::optional<MapNumber> shown = session_.shownNumber();
    const int row = shown ? lands_->landOf(*shown) : -1;
    // Both are taken only after the early return above and are used up at once: a later change of
    // map within the same land must not count as a new layout and reset what showLand() resets.
    std::shared_ptr<const TerrainLayout> fresh = std::exchange(freshLayout_, nullptr);
    const bool relaid = std::exchange(relaid_, false);
    // The shown map's land; for a map in none, the land shown stays.
    MapNumber target = 0;
    if (row >= 0)
        target = lands_->Lands[row].Number;
    else if (land_)
        target = land_->number();
    else if (fresh)
        target = fresh->number();
    else if (!lands_->Lands.isEmpty())
        target = lands_->Lands[0].Number;
    else {
        setStatus(tr("Нет ни одной карты"));
        return;
    }
    // Moving between maps of one land keeps the layout, the zoom and the kept marker indexes; the
    // view scrolls only if the new map is not wholly visible.
    const bool sameLand = land_ && land_->number() == target;
    if (sameLand && !relaid) {
        if (shown)
            bringIntoView(*shown);
        // The frame around the shown map has moved even when nothing scrolled.
        viewport()->update();
        return;
    }
    // The layout was asked for with the map shown at that time. If the session has since gone to
    // another land, or only the map changed and no layout came, the land wanted is laid out here,
    // before the call returns.
    if (!fresh || fresh->number() != target) {
        const int at = lands_->landOf(target);
        fresh = std::make_shared<const TerrainLayout>(lands_->Lands[at < 0 ? 0 : at], builder_.index());
    }
    // A new layout of the same land keeps the player's zoom; another land is fitted to the view.
    showLand(std::move(fresh), !sameLand);
    if (sameLand && shown)
        bringIntoView(*shown);
}

void TerrainView::showLand(std::shared_ptr<const TerrainLayout> layout, bool fit)
{
    land_ = std::move(layout);
    // Kept indexes and a pressed exit are both known by row, and in the new layout the same row
    // may be another map.
    markers_.clear();
    pressed_ = {};
    pictures_->setLand(land_);
    setStatus(QString());
    if (fit) {
        setZoom(kFit);
        contentResized();
    } else {
        contentResized();
    }
    viewport()->update();
    emit landShown(land_->number());
}

void TerrainView::bringIntoView(MapNumber n)
{
    const int row = land_->rowOf(n);
    if (row < 0)
        return;
    const QRect place = mapOnScreen(row);
    if (viewport()->rect().contains(place))
        return;
    // The target is in land pixels and is scaled only at the end. A map at (100, 50) entered at
    // (10, 20) gives (110.5, 70.5), the middle of that pixel; at zoom 2 the view centres on (221,
    // 141).
    QPointF target = land_->placeOf(row).center();
    const LoadedMap& shown = session_.shownMap();
    if (shown.Number == n && shown.Arrival)
        target = land_->placeOf(row).topLeft() + QPointF(*shown.Arrival) + QPointF(0.5, 0.5);
    centreOnContent(target * zoom());
}

QSizeF TerrainView::unzoomedSize() const
{
    if (!land_)
        return QSizeF(viewport()->size());
    return QSizeF(double(land_->width()), double(land_->height()));
}

QPointF TerrainView::toViewport(QPointF landPoint) const
{
    // The inverse of toLand(). At zoom 0.5 and offset (30, 0) the land point (100, 40) is at (20,
    // 20) in the viewport, and toLand() leads back from there.
    return landPoint * zoom() - QPointF(offset());
}

QPointF TerrainView::toLand(QPointF viewportPoint) const
{
    return (viewportPoint + QPointF(offset())) / zoom();
}

QRect TerrainView::mapOnScreen(int row) const
{
    const TerrainMap& map = land_->map(row);
    const double z = zoom();
    // Edges are rounded, not sizes: two maps that share an edge pass the same number to
    // TerrainEdge and so meet without a gap or an overlap. The offset comes off after rounding, so
    // scrolling moves every map by whole pixels.
    const int64_t left = TerrainEdge(map.X, z);
    const int64_t top = TerrainEdge(map.Y, z);
    const QPoint off = offset();
    return QRect(int(left - off.x()), int(top - off.y()), int(TerrainEdge(map.X + map.W, z) - left),
                 int(TerrainEdge(map.Y + map.H, z) - top));
}

bool TerrainView::isShown(int row) const
{
    return row >= 0 && land_ && session_.shownNumber() == land_->map(row).Number;
}

// Draws the part of the land under area, given in viewport coordinates, and returns whether
// nothing is still awaited there. Far out, one overview image covers the land; nearer, each map
// has its own picture at the level of the zoom. outlined_ is left holding the rows that
// drawOverlays() is to outline.
bool TerrainView::drawPictures(QPainter& painter, QRect area)
{
    outlined_.clear();
    if (!land_)
        return false;
    const double z = zoom();
    const QRectF landArea(toLand(QPointF(area.topLeft())), QSizeF(area.size()) / z);
    const int level = TerrainLevel(z);
    const int overviewShift = land_->overviewShift();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    pictures_->beginPaint();
    if (level >= overviewShift) {
        const QImage& overview = pictures_->overview(level - overviewShift);
        if (overview.isNull())
            return false;
        // The level there is, which the smallest stands in for beyond it.
        const double scale = double(land_->width()) / double(land_->overviewSize().width()) *
            double(land_->overviewSize().width()) / double(overview.width());
        painter.drawImage(QRectF(area), overview, QRectF(landArea.topLeft() / scale, landArea.size() / scale));
        if (pictures_->overviewComplete())
            return true;
        // While the overview is being made, the maps not in it yet show
        // their outlines.
        land_->mapsIn(landArea, rows_);
        for (const int row : rows_) {
            if (!pictures_->inOverview(row))
                outlined_.push_back(row);
        }
        return false;
    }
    land_->mapsIn(landArea, rows_);
    bool complete = true;
    std::vector<int> wanted;
    const QImage& overview = pictures_->overview(0);
    const double overviewScale = std::ldexp(1.0, overviewShift);
    for (const int row : rows_) {
        const QRect place = mapOnScreen(row);
        const QImage& picture = pictures_->picture(row, level);
        if (!picture.isNull()) {
            // At zoom 1 the picture's pixels are the screen's, so it is copied without scaling.
            if (level == 0 && z == 1) {
                painter.drawImage(place.topLeft(), picture);
            } else if (level == 0) {
                // Whole map pixels around the part shown, each a sharp block.
                const QRect visible = place.intersected(area);
                // With zoom 3, a place starting at 10 and 14 to 20 visible, left is floor(4 / 3) =
                // 1 and right is ceil(11 / 3) = 4: columns 1 to 3 are drawn from 13 up to 22. The
                // + 1 is there because QRect's right and bottom are the last pixels inside.
                const int left = int(std::floor((visible.left() - place.left()) / z));
                const int top = int(std::floor((visible.top() - place.top()) / z));
                const int right = std::min(picture.width(), int(std::ceil((visible.right() + 1 - place.left()) / z)));
                const int bottom = std::min(picture.height(), int(std::ceil((visible.bottom() + 1 - place.top()) / z)));
                if (right > left && bottom > top)
                    painter.drawImage(QRectF(place.left() + left * z, place.top() + top * z, (right - left) * z,
                                             (bottom - top) * z),
                                      picture, QRectF(left, top, right - left, bottom - top));
            } else {
                // Stretched to the rounded place, so neighbours still meet when the reduced
                // picture's size differs by a pixel.
                painter.drawImage(place, picture);
            }
            continue;
        }
        // A failed picture keeps its outline but is neither requested nor counted as awaited;
        // otherwise the view would never be complete.
        if (pictures_->failed(row, level)) {
            outlined_.push_back(row);
            continue;
        }
        complete = false;
        wanted.push_back(row);
        // The overview stands in, coarse, until the map's own picture comes.
        if (pictures_->inOverview(row) && !overview.isNull()) {
            // One pixel of the first overview covers 2^overviewShift land pixels each way. With a
            // shift of 4, a map at (160, 320) of 480 by 480 is taken from (10, 20), 30 by 30.
            const QRectF source = land_->placeOf(row);
            painter.drawImage(place, overview, QRectF(source.topLeft() / overviewScale, source.size() / overviewScale));
        }
        outlined_.push_back(row);
    }
    pictures_->request(wanted, level);
    return complete;
}

void TerrainView::drawReducedMarks(QPainter& painter, int row, QRect place)
{
    const TerrainMap& map = land_->map(row);
    const double z = zoom();
    const QRect inside(0, 0, map.W, map.H);
    for (const MonsterEntry& monster : map.Monsters) {
        const QRect area = MonsterMarkerArea(monster);
        // A monster counts only if its own position is on the map, while an exit below needs only
        // its square to touch the map. Exits are painted second and cover monsters.
        if (!inside.contains(QPoint(monster.X, monster.Y)))
            continue;
        painter.fillRect(ZoomedMonsterArea(area, z).translated(place.topLeft()),
                         QColor::fromRgb(MonsterColour(monster)));
    }
    for (const ExitEntry& exit : map.Exits) {
        const QRect square = ExitMarkerArea(exit);
        if (!square.intersects(inside))
            continue;
        painter.fillRect(ZoomedExitArea(square, z).translated(place.topLeft()), QColor::fromRgb(kExitSquareColour));
    }
}

void TerrainView::drawOverlays(QPainter& painter, QRect area)
{
    const double z = zoom();
    const bool marks = !session_.plain() && z < 1 && z >= kLeastMarkZoom;
    const QFontMetrics metrics = painter.fontMetrics();
    // At overview zooms drawPictures() collects the rows only while the overview is unfinished;
    // without this, rows_ could be left from an earlier paint.
    if (TerrainLevel(z) >= land_->overviewShift())
        land_->mapsIn(QRectF(toLand(QPointF(area.topLeft())), QSizeF(area.size()) / z), rows_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::lightGray, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
    // reduction, which keeps the outline on its own map.
    for (const int row : outlined_)
        painter.drawRect(mapOnScreen(row).adjusted(0, 0, -1, -1));
    for (const int row : rows_) {
        const QRect place = mapOnScreen(row);
        if (marks)
            drawReducedMarks(painter, row, place);
        // Most maps of a land seen whole are far too small for any title:
        // they are passed over before any text is measured.
        if (z >= 1 || place.width() < kLeastLabelWidth || place.height() < 2 * metrics.height())
            continue;
        // A title where it fits, else the number alone, else nothing: maps
        // too small for a number are too small to tell apart anyway.
        const TerrainMap& map = land_->map(row);
        QString label = map.Label;
        // On a map 100 wide, a title of 95 needs 95 + 12 = 107 and gives way to the number; a
        // number of 20 gets a box of 32, placed 34 from the left.
        if (metrics.horizontalAdvance(label) + 2 * kLabelMargin > place.width())
            label = QString::number(map.Number);
        const QSize text(metrics.horizontalAdvance(label) + 2 * kLabelMargin, metrics.height() + 2);
        if (text.width() > place.width() || text.height() * 2 > place.height())
            continue;
        const QRect box(place.left() + (place.width() - text.width()) / 2, place.top() + kLabelMargin, text.width(),
                        text.height());
        painter.fillRect(box, QColor(0, 0, 0, 150));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, label);
    }
    const std::optional<MapNumber> shown = session_.shownNumber();
    const int shownRow = shown ? land_->rowOf(*shown) : -1;
    // Drawn last, so no mark or title of a neighbour covers it. The adjustment puts even the
    // three-pixel white line wholly outside the map's own pixels.
    if (shownRow >= 0 && land_->map(shownRow).W > 0) {
        // Two colours, seen on dark and light ground alike.
        const QRect frame = mapOnScreen(shownRow).adjusted(-2, -2, 1, 1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawRect(frame);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(frame);
    }
}

void TerrainView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, kTerrainBackground);
    if (!land_) {
        painter.setPen(Qt::white);
        painter.drawText(viewport()->rect(), Qt::AlignCenter, status_);
        complete_ = false;
        return;
    }
    if (land_->width() <= 0 || land_->height() <= 0) {
        painter.setPen(Qt::white);
        painter.drawText(viewport()->rect(), Qt::AlignCenter, tr("У карты %1 нет картинки").arg(land_->number()));
        // No picture will ever come for a land without area, so this message is the final state.
        complete_ = true;
        return;
    }
    complete_ = drawPictures(painter, area);
    drawOverlays(painter, area);
}

QImage TerrainView::renderContent(QRect contentRect)
{
    QImage image(contentRect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!land_)
        return image;
    QPainter painter(&image);
    // drawPictures() works in viewport coordinates, so the content rectangle is moved by the
    // offset and the painter moved back. With content at (500, 300) and offset (400, 300), the
    // area starts at (100, 0) and the painter shifts by (-100, 0). Marks, titles and the frame are
    // left out.
    const QRect area = contentRect.translated(-offset());
    painter.translate(-area.topLeft());
    complete_ = drawPictures(painter, area);
    return image;
}

void TerrainView::scrollContentsBy(int dx, int dy)
{
    // Moves the pixels already painted, so only the strip that comes into view needs painting.
    viewport()->scroll(dx, dy);
}

std::optional<MapNumber> TerrainView::mapAt(QPoint viewportPoint) const
{
    if (!land_)
        return std::nullopt;
    const int row = land_->mapAt(toLand(QPointF(viewportPoint)));
    if (row < 0)
        return std::nullopt;
    return land_->map(row).Number;
}

// The marker index of a map, built on first use and kept in a list with the last used in front.
// The reference holds until the entry is pushed out by other maps or the list is cleared, so
// callers must not keep it past a change of land.
const MarkerIndex& TerrainView::markersOf(int row)
{
    for (auto kept = markers_.begin(); kept != markers_.end(); ++kept) {
        if (kept->first == row) {
            markers_.splice(markers_.begin(), markers_, kept);
            return markers_.front().second;
        }
    }
    if (markers_.size() >= kKeptMarkerIndexes)
        markers_.pop_back();
    markers_.emplace_front(row, MarkerIndex());
    const TerrainMap& map = land_->map(row);
    // Only the number and the three lists of records are filled in. A marker's index found here is
    // also handed to the session for its shown map, so the entries keep the order they have in the
    // layout.
    LoadedMap records;
    records.Number = map.Number;
    records.Monsters.Entries = map.Monsters;
    records.Exits.Entries = map.Exits;
    records.HiddenObjects.Objects = map.HiddenObjects;
    markers_.front().second.reset(records, QSize(map.W, map.H));
    return markers_.front().second;
}

TerrainView::Hit TerrainView::hitAt(QPoint viewportPoint)
{
    Hit hit;
    if (!land_)
        return hit;
    const double z = zoom();
    const QPoint content = viewportPoint + offset();
    // The map under the point, negative for none; it stays the answer when no marker is hit.
    hit.Row = land_->mapAt(QPointF(content) / z);
    if (session_.plain() || z < kLeastMarkZoom)
        return hit;
    // An exit square reaches past its map's edge when zoomed out: the maps
    // around the point are asked too, topmost first.
    std::vector<int> rows;
    // The square reaches 8 screen pixels each way whatever the zoom: at 0.25 that is 32 land
    // pixels.
    land_->mapsIn(QRectF(QPointF(content) / z - QPointF(8 / z, 8 / z), QSizeF(16 / z, 16 / z)), rows);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const TerrainMap& map = land_->map(*row);
        // Uses the same rounded corner as mapOnScreen(), so a marker is hit exactly where it was
        // painted.
        const QPoint local = content - QPoint(int(TerrainEdge(map.X, z)), int(TerrainEdge(map.Y, z)));
        const MarkerHit marker = markersOf(*row).atZoomed(local, z);
        if (marker) {
            // The marker's map takes over, even if the point itself lies on a neighbour.
            hit.Row = *row;
            hit.Marker = marker;
            return hit;
        }
    }
    return hit;
}

QString TerrainView::toolTipAt(QPoint viewportPoint)
{
    const Hit hit = hitAt(viewportPoint);
    if (!hit.Marker)
        return {};
    const MarkerIndex& markers = markersOf(hit.Row);
    if (hit.Marker.isExit())
        return exitNeeds(markers.exit(hit.Marker.Index));
    return MarkerToolTip(markers, hit.Marker, true);
}

QString TerrainView::exitNeeds(const ExitEntry& exit)
{
    QStringList lines{ExitToolTip(exit.TargetMap)};
    if (exit.RequiredItem > 0) {
        // Each need takes one line of the tooltip, so a line break within a name must not split
        // it.
        const QString name = OnOneLine(items_.name(exit.RequiredItem));
        lines.append(name.isEmpty() ? tr("Нужен предмет № %1").arg(exit.RequiredItem)
                                    : tr("Нужен предмет: %1").arg(name));
    }
    lines.append(LevelLimitText(exit.LevelLimit));
    return lines.join(QLatin1Char('\n'));
}

bool TerrainView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // QToolTip would take text that looks like markup for rich text; the conversion shows
            // names literally.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text), viewport());
        }
        return true;
    }
    return ZoomableView::viewportEvent(event);
}

void TerrainView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragTo(at))
        return;
    const Hit hit = hitAt(at);
    // Markers of other maps have tooltips here, but the session's hover state concerns only its
    // shown map.
    if (!isShown(hit.Row))
        return;
    // The shown map's markers are the session's: its windows follow them.
    if (hit.Marker) {
        session_.hoverMarker(hit.Marker);
    } else {
        const QPointF land = toLand(QPointF(at));
        const TerrainMap& map = land_->map(hit.Row);
        // The session wants the map's own pixels: land x 130.7 on a map that starts at 100 is 30.
        session_.pointAt(QPoint(int(std::floor(land.x() - double(map.X))), int(std::floor(land.y() - double(map.Y)))));
    }
}

void TerrainView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const Hit hit = hitAt(at);
    // A left press on an exit waits for its release and cannot begin a drag; any other press
    // forgets the exit remembered before.
    pressed_ = event->button() == Qt::LeftButton && hit.Marker.isExit() ? hit : Hit();
    if (pressed_.Marker || event->button() != Qt::LeftButton)
        return;
    pressForDrag(at);
}

void TerrainView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressedForDrag() && releaseDrag()) {
        pressed_ = {};
        return;
    }
    const Hit hit = hitAt(event->position().toPoint());
    const Hit pressed = std::exchange(pressed_, Hit());
    // A click needs press and release on the same exit of the same map. The result is kept for
    // mouseDoubleClickEvent().
    lastReleaseClicked_ = event->button() == Qt::LeftButton && hit.Marker.isExit() && hit.Row == pressed.Row &&
        hit.Marker == pressed.Marker;
    if (!lastReleaseClicked_)
        return;
    // Travelling replaces the shown map: nothing of this hit is used after.
    if (isShown(hit.Row)) {
        session_.travelThrough(hit.Marker.Index);
    } else {
        // Copied, not referenced: travelling can lead through follow() to showLand(), which clears
        // the marker indexes.
        const ExitEntry exit = markersOf(hit.Row).exit(hit.Marker.Index);
        session_.travelTo(exit.TargetMap, QPoint(exit.ArrivalX, exit.ArrivalY));
    }
}

void TerrainView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // After a click that travelled, the second press is no request to show
    // the map under it.
    if (std::exchange(lastReleaseClicked_, false) || event->button() != Qt::LeftButton)
        return;
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.Marker.isExit()) {
        // Qt sends the second press of a quick pair as a double click, not as a press. Remembering
        // the exit here lets the release that follows count as a click on it.
        pressed_ = hit;
        return;
    }
    if (hit.Row >= 0)
        session_.showMap(land_->map(hit.Row).Number);
}

QWidget* MakeTerrainPage(MapSession& session, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("terrainPage"));
    auto* view = new TerrainView(session, page);
    auto* status = new QLabel(page);
    status->setObjectName(QStringLiteral("terrainStatus"));
    status->setTextFormat(Qt::PlainText);
    // The view's constructor may have set its status before the signal below was connected, so the
    // first text is fetched directly.
    status->setText(view->statusText());
    QObject::connect(view, &TerrainView::statusChanged, status, &QLabel::setText);
    auto* line = new QHBoxLayout;
    line->addWidget(status, 1);
    line->addWidget(NewZoomLabel(view, page));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 1);
    layout->addLayout(line);
    return page;
}

} // namespace mapview
