/*
 * Shows the world's maps in a searchable table and, below it, the route from the session's shown
 * map to the one chosen in the table. Opening the window starts the shared index builder, whose
 * batches fill the model and whose end brings the complete index and with it the route. The chosen
 * map is remembered by number, apart from the table's current row, so it outlasts refills and
 * filtering. Changes to the chosen map, the shown map, the route options or the index all lead to
 * updateRoute, while opening maps, travelling and storing options are left to the session.
 */
#include "ui/atlas_window.h"

#include "data/world_index_builder.h"
#include "data/world_route.h"
#include "ui/atlas_model.h"
#include "ui/map_session.h"
#include "ui/route_status.h"
#include "ui/session_windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace mapview {

namespace {

// Data of a route line: the number of the map the step leads to and the point of arrival there. A
// message carries neither, and a valid target is what tells a step from a message.
constexpr int kTargetRole = Qt::UserRole;
constexpr int kArrivalRole = Qt::UserRole + 1;

} // namespace

// The session and its builder are held by reference, so the session must outlive the window. The
// controls are built before the connections because the slots use them at once.
AtlasWindow::AtlasWindow(MapSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), builder_(session.worldIndex())
{
    buildControls();
    connect(&builder_, &WorldIndexBuilder::mapsRead, this, &AtlasWindow::onMapsRead);
    connect(&builder_, &WorldIndexBuilder::progress, this, &AtlasWindow::onProgress);
    connect(&builder_, &WorldIndexBuilder::finished, this, &AtlasWindow::onFinished);
    // A hidden atlas does no work on a load; showing it brings the route.
    connect(&session_, &MapSession::mapShown, this, [this] {
        if (isVisible())
            updateRoute();
    });
    connect(&session_, &MapSession::routeOptionsChanged, this, &AtlasWindow::followRouteOptions);
}

AtlasWindow::~AtlasWindow() = default;

void AtlasWindow::buildControls()
{
    setObjectName(QStringLiteral("Atlas"));
    setWindowTitle(tr("Атлас мира"));
    resize(820, 600);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(tr("Название или номер карты"));
    search_->setClearButtonEnabled(true);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFormat(tr("Прочитано карт: %v из %m"));
    progress_->hide();

    model_ = new AtlasTableModel(this);
    proxy_ = new AtlasFilterModel(this);
    proxy_->setSourceModel(model_);
    // Keeps rows filtered and sorted as batches arrive and when the complete index changes their
    // values.
    proxy_->setDynamicSortFilter(true);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    table_ = new QTableView(splitter);
    table_->setObjectName(QStringLiteral("maps"));
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(true);
    table_->sortByColumn(AtlasTableModel::Number, Qt::AscendingOrder);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->setWordWrap(false);
    // Widths from the widest value a column can hold, not from its rows:
    // sizing to contents would measure rows again with every batch that comes.
    QHeaderView* header = table_->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    const int padding = 3 * metrics.averageCharWidth();
    const auto widthFor = [&](int column, const QString& widest) {
        // The name comes from the model, already translated, so the width fits the language in
        // use.
        const QString name = model_->headerData(column, Qt::Horizontal).toString();
        // Room for the sort arrow beside the name.
        return std::max(metrics.horizontalAdvance(name) + 2 * padding, metrics.horizontalAdvance(widest) + padding);
    };
    for (int column = 0; column < AtlasTableModel::ColumnCount; ++column) {
        // Title has no fixed width; it stretches over what the other columns leave.
        if (column == AtlasTableModel::Title)
            continue;
        const QString widest = column == AtlasTableModel::Size ? QStringLiteral("8000 × 8000")
            : column == AtlasTableModel::Experience            ? QStringLiteral("-1073741824")
                                                               : QStringLiteral("-32768");
        header->resizeSection(column, widthFor(column, widest));
    }
    header->setSectionResizeMode(AtlasTableModel::Title, QHeaderView::Stretch);

    auto* routePanel = new QWidget(splitter);
    auto* routeLayout = new QVBoxLayout(routePanel);
    routeLayout->setContentsMargins(0, 0, 0, 0);
    auto* routeHeading = new QLabel(tr("Маршрут от карты в главном окне до выбранной:"), routePanel);
    withoutItems_ = new QCheckBox(tr("без предметов"), routePanel);
    withoutItems_->setObjectName(QStringLiteral("withoutItems"));
    withoutLevelLimits_ = new QCheckBox(tr("без ограничений по уровню"), routePanel);
    withoutLevelLimits_->setObjectName(QStringLiteral("withoutLevelLimits"));
    auto* options = new QHBoxLayout;
    options->addWidget(routeHeading);
    options->addStretch();
    options->addWidget(withoutItems_);
    options->addWidget(withoutLevelLimits_);
    route_ = new QListWidget(routePanel);
    route_->setObjectName(QStringLiteral("route"));
    routeLayout->addLayout(options);
    routeLayout->addWidget(route_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, &AtlasWindow::showContextMenu);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(progress_);
    layout->addWidget(splitter);
    layout->addWidget(new RouteStatus(session_, this));

    setTabOrder(search_, table_);
    setTabOrder(table_, withoutItems_);
    setTabOrder(withoutItems_, withoutLevelLimits_);
    setTabOrder(withoutLevelLimits_, route_);

    // Closing goes through closeEvent, so Escape also lets go of the builder.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    connect(search_, &QLineEdit::textChanged, this, &AtlasWindow::onSearchTextChanged);
    // The selection model belongs to the model set on the table: this must follow setModel, and
    // setting another model later would leave the connection on the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &AtlasWindow::onCurrentRowChanged);
    connect(table_, &QAbstractItemView::activated, this, &AtlasWindow::onRowActivated);
    // Fills the boxes from the session before their toggles are connected, so that opening an
    // atlas never changes the options.
    followRouteOptions();
    connect(withoutItems_, &QCheckBox::toggled, this, &AtlasWindow::setRouteOptions);
    connect(withoutLevelLimits_, &QCheckBox::toggled, this, &AtlasWindow::setRouteOptions);
    connect(route_, &QListWidget::itemActivated, this, &AtlasWindow::onStepActivated);
    updateRoute();
}

void AtlasWindow::followRouteOptions()
{
    const RouteOptions options = session_.routeOptions();
    // Without the blockers the first setChecked would call setRouteOptions while the second box
    // still held its old state: with both options newly on, the session would be told that only
    // the first is. The signals return when the function ends.
    const QSignalBlocker quietItems(withoutItems_);
    const QSignalBlocker quietLevels(withoutLevelLimits_);
    withoutItems_->setChecked(options.NoItems);
    withoutLevelLimits_->setChecked(options.NoLevelLimits);
    updateRoute();
}

void AtlasWindow::setRouteOptions()
{
    // The session answers with routeOptionsChanged, which finds the route.
    session_.setRouteOptions(
        {.NoItems = withoutItems_->isChecked(), .NoLevelLimits = withoutLevelLimits_->isChecked()});
}

void AtlasWindow::showContextMenu(QPoint at)
{
    // The position is in the coordinates of the table's viewport, as indexAt expects and as the
    // mapping to the screen below assumes. A click beside the rows still opens the menu, without
    // the entry for a map.
    QMenu menu(this);
    const QModelIndex row = table_->indexAt(at);
    if (row.isValid()) {
        const MapNumber n = MapNumber(row.data(AtlasTableModel::MapNumberRole).toInt());
        QAction* lead = menu.addAction(tr("Вести сюда"));
        // Needs a shown map to start from, and one other than this row's. The first test matters
        // because an empty optional also compares as different from n.
        lead->setEnabled(session_.shownNumber() && session_.shownNumber() != n);
        connect(lead, &QAction::triggered, &session_, [this, n] { session_.followRoute(n); });
        menu.addSeparator();
    }
    AddRouteActions(menu, session_);
    menu.addActions(SessionWindows::menuActionsOf(*this));
    // Runs until the menu closes, so the menu can live on the stack.
    menu.exec(table_->viewport()->mapToGlobal(at));
}

void AtlasWindow::open()
{
    // For a hidden window this runs showEvent, which starts the build; for one already visible it
    // does nothing, and the lines below only bring it to the front.
    show();
    raise();
    activateWindow();
    search_->setFocus();
    // The old search stays in force, but the first key typed replaces it.
    search_->selectAll();
}

void AtlasWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window; they
    // neither move the focus nor read the maps again.
    if (!event->spontaneous()) {
        search_->setFocus();
        // Registers this window as waiting for the index; closeEvent takes it back with letGo.
        builder_.watch(this);
        startBuild();
        // Loads while hidden computed no route.
        updateRoute();
    }
}

void AtlasWindow::closeEvent(QCloseEvent* event)
{
    // The build stops unless another window waits for it; the next opening
    // starts over from the last complete index.
    builder_.letGo(this);
    progress_->hide();
    QWidget::closeEvent(event);
}

void AtlasWindow::startBuild()
{
    // A build already under way for another window is joined, not restarted; onFinished then gives
    // the table the full list.
    if (builder_.isBuilding())
        return;
    // Emptied before the start so that the batches do not follow rows of an earlier build. The
    // reset also drops the current row, but selectedMap_ keeps the choice.
    model_->clear();
    // An empty range shows a busy bar until the first progress report brings the total.
    progress_->setRange(0, 0);
    progress_->show();
    builder_.start();
    updateRoute();
}

void AtlasWindow::onMapsRead(const QList<WorldMap>& maps)
{
    model_->appendMaps(maps);
    // After a refill the chosen map has no current row until the batch that holds it arrives, so
    // each batch looks for it again. Once a row is current, the search is skipped.
    if (!table_->currentIndex().isValid())
        selectMapRow();
}

void AtlasWindow::onProgress(int done, int total)
{
    // The range goes first, since a progress bar ignores a value outside its range.
    progress_->setRange(0, total);
    progress_->setValue(done);
}

void AtlasWindow::onFinished()
{
    model_->setCompleteMaps(builder_.index().Maps);
    progress_->hide();
    // When the complete list differs in length from the rows read, the model was reset and the
    // current row lost; it is found again here.
    if (!table_->currentIndex().isValid())
        selectMapRow();
    updateRoute();
}

void AtlasWindow::onCurrentRowChanged()
{
    const QModelIndex current = table_->currentIndex();
    // An invalid current row means that the table was emptied or the row is hidden, not that the
    // player dropped the choice, so selectedMap_ stays.
    if (!followCurrentRow_ || !current.isValid())
        return;
    const MapNumber n = MapNumber(current.data(AtlasTableModel::MapNumberRole).toInt());
    // The same map again, for instance in another column or after a refill, needs no new route.
    if (selectedMap_ == n)
        return;
    selectedMap_ = n;
    updateRoute();
}

void AtlasWindow::onSearchTextChanged(const QString& text)
{
    // The filter moves the current row while setSearchText runs; with the flag off, such a move is
    // not taken for a choice.
    followCurrentRow_ = false;
    proxy_->setSearchText(text);
    followCurrentRow_ = true;
    // The chosen map stays chosen while the filter hides it, and its row is
    // highlighted again when it shows.
    selectMapRow();
}

void AtlasWindow::selectMapRow()
{
    if (!selectedMap_)
        return;
    // Searches the proxy, so only rows that pass the filter can be found. The number is passed as
    // an int because data() returns it as one, and one hit is enough.
    const QModelIndexList rows = proxy_->match(proxy_->index(0, AtlasTableModel::Number),
                                               AtlasTableModel::MapNumberRole, int(*selectedMap_), 1, Qt::MatchExactly);
    followCurrentRow_ = false;
    // When the chosen map is hidden, the neighbour the view moved to must not stay highlighted. A
    // current row left there would also keep onMapsRead and onFinished from looking for the chosen
    // one.
    if (rows.isEmpty())
        table_->selectionModel()->clear();
    else
        table_->setCurrentIndex(rows.first());
    followCurrentRow_ = true;
}

void AtlasWindow::showRouteMessage(const QString& text)
{
    showRouteLines({RouteLine{text, std::nullopt, QPoint()}});
}

void AtlasWindow::showRouteLines(const QList<RouteLine>& lines)
{
    // Walking from map to map mostly leaves the lines as they were (the same
    // message while no map is chosen); rebuilding them would repaint the
    // atlas on every load and lose the line the player stands on.
    const auto same = [&] {
        if (route_->count() != lines.size())
            return false;
        for (int row = 0; row < route_->count(); ++row) {
            const QListWidgetItem* item = route_->item(row);
            const RouteLine& line = lines[row];
            const QVariant target = item->data(kTargetRole);
            // Whether a target exists is compared before its value, so the optional is read only
            // when it holds one. The arrival counts too: two exits may lead to the same map at
            // different points.
            if (item->text() != line.Text || target.isValid() != line.Target.has_value() ||
                (line.Target && (target.toInt() != *line.Target || item->data(kArrivalRole).toPoint() != line.Arrival)))
                return false;
        }
        return true;
    };
    if (same())
        return;
    route_->clear();
    for (const RouteLine& line : lines) {
        // Given the list as its parent, the item is appended to it and owned by it; clear() above
        // deletes the earlier ones.
        auto* item = new QListWidgetItem(line.Text, route_);
        if (line.Target) {
            item->setData(kTargetRole, int(*line.Target));
            item->setData(kArrivalRole, line.Arrival);
        } else {
            item->setFlags(Qt::ItemIsEnabled); // a message is not a step
        }
    }
}

// Works down the conditions a route needs and shows a message for the first one missing: a
// complete index, a shown map, a chosen map, and two different maps. Only then is the route
// searched, so the optionals are read when they are known to be filled.
void AtlasWindow::updateRoute()
{
    // A partial index would call a route missing that only has not been read.
    if (builder_.isBuilding() || !builder_.hasIndex())
        return showRouteMessage(tr("Карты ещё читаются; маршрут появится, когда будут прочитаны все."));
    const std::optional<MapNumber> shownMap = session_.shownNumber();
    if (!shownMap)
        return showRouteMessage(tr("В главном окне не открыта ни одна карта."));
    if (!selectedMap_)
        return showRouteMessage(tr("Выберите в таблице карту, куда идти."));
    if (*shownMap == *selectedMap_)
        return showRouteMessage(tr("Эта карта уже открыта в главном окне."));

    const WorldIndex& index = builder_.index();
    const RouteOptions options = session_.routeOptions();
    const std::optional<QList<RouteStep>> route = FindRoute(index, *shownMap, *selectedMap_, options);
    if (!route) {
        // With an option switched on, the message points to it, as a route may exist without that
        // restriction.
        return showRouteMessage(options.NoItems || options.NoLevelLimits
                                    ? tr("Маршрута нет с выбранными ограничениями.")
                                    : tr("Маршрута нет."));
    }
    ItemNames items(session_.dataFolder());
    QList<RouteLine> lines;
    lines.reserve(route->size());
    for (const RouteStep& step : *route) {
        // One line for each exit taken: going from map 1 through 2 to 3 gives two lines, with
        // targets 2 and 3. The arrival point is kept so that onStepActivated can travel without
        // searching again.
        lines.append({.Text = RouteStepText(index, step, items.name(step.Entry.RequiredItem), Wording::Window),
                      .Target = step.Entry.TargetMap,
                      .Arrival = QPoint(step.Entry.ArrivalX, step.Entry.ArrivalY)});
    }
    showRouteLines(lines);
}

void AtlasWindow::onRowActivated(const QModelIndex& index)
{
    // Activating a row opens its map; merely moving to it only changes where the route leads.
    if (index.isValid())
        session_.chooseMap(MapNumber(index.data(AtlasTableModel::MapNumberRole).toInt()), MapSession::Cause::Atlas);
}

void AtlasWindow::onStepActivated(QListWidgetItem* item)
{
    // A null item and a message line both end up without a valid target and are ignored.
    const QVariant target = item ? item->data(kTargetRole) : QVariant();
    if (target.isValid())
        session_.travelTo(MapNumber(target.toInt()), item->data(kArrivalRole).toPoint());
}

} // namespace mapview
