/*
 * Turns the filter controls into a SearchQuery and shows what it finds in an index read in the
 * background. Three inputs reach the model: the controls through updateQuery(), a finished index
 * through onFinished(), and the session's map and route options through updateStart(). Changes to
 * a filled table mostly run inside keepCurrent(), because each one resets the model and would lose
 * the current row. While hidden the window leaves the model alone on loads and finished builds,
 * and showEvent() catches up. Activating a row goes the other way and makes the session show the
 * result.
 */
#include "ui/search_window.h"

#include "data/item_database.h"
#include "data/world_index_builder.h"
#include "scene/marker_index.h"
#include "ui/map_session.h"
#include "ui/route_status.h"
#include "ui/search_model.h"
#include "ui/session_windows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace mapview {

namespace {

// Where an entry of the kinds list keeps its code, or kOtherKinds; query() reads it from there, so
// the order and the texts of the entries do not matter.
constexpr int kKindRole = Qt::UserRole;
// The kinds list's line for every code without a figure.
constexpr int kOtherKinds = -1;
// A spin box at its minimum sets no bound: one below the least value a
// record holds, so that every stored value can still be a bound.
constexpr int kNoBound = std::numeric_limits<int16_t>::min() - 1;
// The list shows its figures larger than the table: 11 pixels become 22.
constexpr int kFigureScale = 2;

QSpinBox* BoundBox(const char* name, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The range runs from -32769 to 32767. The special text replaces the lowest value, so "no
    // bound" shows as a dash. The value must be set as well: a new spin box stands at 0, which
    // would count as a bound.
    box->setRange(kNoBound, std::numeric_limits<int16_t>::max());
    box->setSpecialValueText(QStringLiteral("—"));
    box->setValue(kNoBound);
    box->setAccelerated(true);
    return box;
}

// Only -32769 means no bound; -32768 is already a real one.
std::optional<int> Bound(const QSpinBox* box)
{
    return box->value() == kNoBound ? std::nullopt : std::optional<int>(box->value());
}

// Putting the boxes into the layout makes the new widget their parent, whichever page they were
// created on.
QWidget* Range(QSpinBox* from, QSpinBox* to, QWidget* parent)
{
    auto* range = new QWidget(parent);
    auto* layout = new QHBoxLayout(range);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QCoreApplication::translate("mapview::SearchWindow", "от"), range));
    layout->addWidget(from);
    layout->addWidget(new QLabel(QCoreApplication::translate("mapview::SearchWindow", "до"), range));
    layout->addWidget(to);
    layout->addStretch();
    return range;
}

} // namespace

SearchWindow::SearchWindow(MapSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), builder_(session.worldIndex())
{
    // Must come first: followRouteOptions() and the slots connected below use the widgets it
    // creates.
    buildControls();
    followRouteOptions();
    connect(&builder_, &WorldIndexBuilder::progress, this, [this](int done, int total) {
        // The first report replaces the 0 to 0 range set by startBuild(), and the bar changes from
        // busy to counting.
        progress_->setRange(0, total);
        progress_->setValue(done);
    });
    connect(&builder_, &WorldIndexBuilder::finished, this, &SearchWindow::onFinished);
    // A hidden window does no work on a load; showing it counts the steps.
    connect(&session_, &MapSession::mapShown, this, [this] {
        if (isVisible())
            keepCurrent([this] { updateStart(); });
    });
    connect(&session_, &MapSession::routeOptionsChanged, this, &SearchWindow::followRouteOptions);
}

void SearchWindow::followRouteOptions()
{
    const RouteOptions options = session_.routeOptions();
    // Without the blockers, ticking a box would send the options straight back to the session half
    // updated: on a change from neither to both, the first box would report "no items" alone and
    // undo the second.
    const QSignalBlocker quietItems(withoutItems_);
    const QSignalBlocker quietLevels(withoutLevelLimits_);
    withoutItems_->setChecked(options.NoItems);
    withoutLevelLimits_->setChecked(options.NoLevelLimits);
    // The steps depend on the options, so they are counted again; a hidden window leaves that to
    // showEvent().
    if (isVisible())
        keepCurrent([this] { updateStart(); });
}

void SearchWindow::showContextMenu(QPoint at)
{
    QMenu menu(this);
    const QModelIndex row = table_->indexAt(at);
    if (row.isValid() && row.row() < model_->resultCount()) {
        // Copied before the menu opens: exec() runs an event loop in which a load or a finished
        // index may refill the rows.
        const MapNumber n = model_->hit(row.row()).Map;
        QAction* lead = menu.addAction(tr("Вести сюда"));
        // Leading needs a shown map to start from, and one that is not already the target.
        lead->setEnabled(session_.shownNumber() && session_.shownNumber() != n);
        connect(lead, &QAction::triggered, &session_, [this, n] { session_.followRoute(n); });
        menu.addSeparator();
    }
    AddRouteActions(menu, session_);
    menu.addActions(SessionWindows::menuActionsOf(*this));
    // The table reports the point in the coordinates of its viewport, which is why both indexAt()
    // and this mapping use them.
    menu.exec(table_->viewport()->mapToGlobal(at));
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::buildControls()
{
    setObjectName(QStringLiteral("Search"));
    setWindowTitle(tr("Поиск по миру"));
    resize(900, 640);

    subject_ = new QComboBox(this);
    subject_->setObjectName(QStringLiteral("subject"));
    // The entries must stand in the order of the pages added to filters_ below, since the entry's
    // index selects the page. The subject itself is read from the entry's data.
    subject_->addItem(tr("Монстры"), int(SearchSubject::Monsters));
    subject_->addItem(tr("Выходы"), int(SearchSubject::Exits));
    subject_->addItem(tr("Спрятанные объекты"), int(SearchSubject::HiddenObjects));

    withoutItems_ = new QCheckBox(tr("без предметов"), this);
    withoutItems_->setObjectName(QStringLiteral("withoutItems"));
    withoutLevelLimits_ = new QCheckBox(tr("без ограничений по уровню"), this);
    withoutLevelLimits_->setObjectName(QStringLiteral("withoutLevelLimits"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Что искать:"), this));
    top->addWidget(subject_);
    top->addStretch();
    top->addWidget(new QLabel(tr("Шаги от карты в главном окне:"), this));
    top->addWidget(withoutItems_);
    top->addWidget(withoutLevelLimits_);

    filters_ = new QStackedWidget(this);
    filters_->addWidget(buildMonsterFilters());
    filters_->addWidget(buildExitFilters());
    filters_->addWidget(new QWidget(filters_)); // hidden objects have no figures to filter by
    // The filters take no more height than they ask for; the table, with its stretch, gets the
    // rest.
    filters_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFormat(tr("Прочитано карт: %v из %m"));
    progress_->hide();

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setTextFormat(Qt::PlainText);

    model_ = new SearchResultsModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("results"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // One fixed height for all rows, taken from the font, so that no row has to be measured.
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->setWordWrap(false);
    // The search's own order, nearest first, is the one the indicator shows
    // at first; a default indicator would sort by Карта.
    table_->horizontalHeader()->setSortIndicator(model_->columnOf(SearchResultsModel::StepsField), Qt::AscendingOrder);
    // Enabling sorting sorts at once by the indicator's column, so the indicator has to be set
    // before this.
    table_->setSortingEnabled(true);
    sizeColumns();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(filters_);
    layout->addWidget(progress_);
    layout->addWidget(count_);
    layout->addWidget(table_, 1);
    layout->addWidget(new RouteStatus(session_, this));
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, &SearchWindow::showContextMenu);

    // Closes through closeEvent(), like the window's own button, so the builder is let go of here
    // too.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Connected only now because the first addItem() already changes the current index, and
    // updateQuery() needs the filters and the model.
    connect(subject_, &QComboBox::currentIndexChanged, this, [this](int page) {
        filters_->setCurrentIndex(page);
        updateQuery();
    });
    // The session answers with routeOptionsChanged, which counts the steps.
    const auto setRouteOptions = [this] {
        session_.setRouteOptions(
            {.NoItems = withoutItems_->isChecked(), .NoLevelLimits = withoutLevelLimits_->isChecked()});
    };
    // The round trip ends by itself: the session's answer sets the boxes in followRouteOptions()
    // with their signals blocked.
    connect(withoutItems_, &QCheckBox::toggled, this, setRouteOptions);
    connect(withoutLevelLimits_, &QCheckBox::toggled, this, setRouteOptions);
    connect(table_, &QAbstractItemView::activated, this, &SearchWindow::onActivated);
    updateCount();
}

QWidget* SearchWindow::buildMonsterFilters()
{
    auto* page = new QWidget(this);
    kinds_ = new QListWidget(page);
    kinds_->setObjectName(QStringLiteral("kinds"));
    kinds_->setFlow(QListView::LeftToRight);
    kinds_->setWrapping(true);
    kinds_->setResizeMode(QListView::Adjust);
    kinds_->setIconSize(QSize(11 * kFigureScale, 11 * kFigureScale));
    // Starts with the text of the last entry, which the loop does not measure, so that it too fits
    // the cells.
    QString widestKind = tr("другие");
    for (int16_t kind = 0; kind < kKindsWithFigure; ++kind) {
        // Kind 8 has a figure but no name: it goes by its number.
        const QString name = MonsterKindName(kind, Wording::Window);
        const QImage figure = KindFigureImage(kind);
        // Scaling by a whole number without smoothing turns each pixel of the figure into a 2 x 2
        // block and keeps it sharp.
        auto* item = new QListWidgetItem(QPixmap::fromImage(figure.scaled(figure.size() * kFigureScale)),
                                         name.isEmpty() ? QString::number(kind) : name, kinds_);
        if (kinds_->fontMetrics().horizontalAdvance(name) > kinds_->fontMetrics().horizontalAdvance(widestKind))
            widestKind = name;
        item->setData(kKindRole, int(kind));
        // Checkable but not selectable: the tick is the only state an entry has, and query() reads
        // nothing else.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto* other = new QListWidgetItem(tr("другие"), kinds_);
    other->setData(kKindRole, kOtherKinds);
    other->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    other->setCheckState(Qt::Unchecked);
    // Cells as wide as the widest name with its box and figure, so that no
    // name is cut.
    const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
    kinds_->setGridSize(
        QSize(box + kinds_->iconSize().width() + kinds_->fontMetrics().horizontalAdvance(widestKind) + 16,
              std::max(kinds_->iconSize().height(), kinds_->fontMetrics().height()) + 6));
    kinds_->setToolTip(tr("Ни один не отмечен: монстры всех видов"));
    // Five rows of cells at most, plus the frame at top and bottom; further kinds are reached by
    // scrolling.
    kinds_->setMaximumHeight(5 * kinds_->gridSize().height() + 2 * kinds_->frameWidth());

    minExperience_ = BoundBox("minExperience", page);
    maxExperience_ = BoundBox("maxExperience", page);
    minHP_ = BoundBox("minHP", page);
    maxHP_ = BoundBox("maxHP", page);
    guardsOnly_ = new QCheckBox(tr("только гварды"), page);
    guardsOnly_->setObjectName(QStringLiteral("guardsOnly"));

    auto* form = new QFormLayout;
    form->addRow(tr("Опыт"), Range(minExperience_, maxExperience_, page));
    form->addRow(QStringLiteral("HP"), Range(minHP_, maxHP_, page));
    form->addRow(guardsOnly_);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(kinds_, 1);
    layout->addLayout(form);

    // Connected last. Setting the check states above emits itemChanged, and updateQuery() would
    // then run before the exit filters and the model exist.
    connect(kinds_, &QListWidget::itemChanged, this, &SearchWindow::updateQuery);
    for (QSpinBox* box : {minExperience_, maxExperience_, minHP_, maxHP_})
        connect(box, &QSpinBox::valueChanged, this, &SearchWindow::updateQuery);
    connect(guardsOnly_, &QCheckBox::toggled, this, &SearchWindow::updateQuery);
    return page;
}

QWidget* SearchWindow::buildExitFilters()
{
    auto* page = new QWidget(this);
    target_ = new QLineEdit(page);
    target_->setObjectName(QStringLiteral("target"));
    target_->setPlaceholderText(tr("номер карты; пусто: любая"));
    // Keeps the number within 16 bits, so the conversion to a map number in query() loses nothing.
    target_->setValidator(
        new QIntValidator(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), target_));
    target_->setClearButtonEnabled(true);
    item_ = new QLineEdit(page);
    item_->setObjectName(QStringLiteral("item"));
    item_->setPlaceholderText(tr("номер или часть названия; пусто: любой"));
    item_->setClearButtonEnabled(true);
    passableOnly_ = new QCheckBox(tr("проходимые"), page);
    passableOnly_->setObjectName(QStringLiteral("passableOnly"));
    passableOnly_->setToolTip(tr("Без предмета и без ограничения по уровню"));
    maxLevel_ = BoundBox("maxLevel", page);
    maxLevel_->setToolTip(tr("Выходы без ограничения тоже"));

    auto* form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(tr("Ведёт на карту"), target_);
    form->addRow(tr("Нужен предмет"), item_);
    form->addRow(tr("Уровень до"), maxLevel_);
    form->addRow(passableOnly_);

    connect(target_, &QLineEdit::textChanged, this, &SearchWindow::updateQuery);
    connect(item_, &QLineEdit::textChanged, this, &SearchWindow::updateQuery);
    connect(passableOnly_, &QCheckBox::toggled, this, &SearchWindow::updateQuery);
    connect(maxLevel_, &QSpinBox::valueChanged, this, &SearchWindow::updateQuery);
    return page;
}

// Reads the controls of all pages, not just the visible one, so the filters of another subject are
// still there when it is chosen again. An optional left empty sets no condition.
SearchQuery SearchWindow::query() const
{
    SearchQuery query;
    query.What = SearchSubject(subject_->currentData().toInt());
    for (int row = 0; row < kinds_->count(); ++row) {
        const QListWidgetItem* item = kinds_->item(row);
        if (item->checkState() != Qt::Checked)
            continue;
        const int kind = item->data(kKindRole).toInt();
        if (kind == kOtherKinds)
            query.OtherKinds = true;
        else
            query.Kinds.append(int16_t(kind));
    }
    query.MinExperience = Bound(minExperience_);
    query.MaxExperience = Bound(maxExperience_);
    query.MinHP = Bound(minHP_);
    query.MaxHP = Bound(maxHP_);
    query.GuardsOnly = guardsOnly_->isChecked();

    // The validator lets a lone "-" through while a number is typed.
    bool isNumber = false;
    const int target = target_->text().trimmed().toInt(&isNumber);
    // An empty field is no number either, and so leaves the target open.
    if (isNumber)
        query.Target = MapNumber(target);
    // Names are read from the item database only for exits.
    const QString item = item_->text().trimmed();
    if (query.What == SearchSubject::Exits && !item.isEmpty()) {
        // Text that is a number is taken as an item's number, other text as part of a name.
        // "40000" fits an int but not 16 bits and gives an empty list; digits too long for an int
        // fail the conversion and are looked up as a name.
        const int number = item.toInt(&isNumber);
        if (isNumber) {
            // A number no item can have finds nothing rather than everything.
            query.Items = number >= std::numeric_limits<int16_t>::min() && number <= std::numeric_limits<int16_t>::max()
                ? QList<int16_t>{int16_t(number)}
                : QList<int16_t>{};
        } else {
            const std::optional<QString>& root = session_.itemRoot();
            // Without an item database no name can match, so the list is empty and nothing is
            // found, rather than the filter being ignored.
            query.Items = root ? FindItemsByName(ItemDatabasePath(*root), item) : QList<int16_t>{};
        }
    }
    query.PassableOnly = passableOnly_->isChecked();
    query.MaxLevel = Bound(maxLevel_);
    return query;
}

void SearchWindow::open()
{
    // On a hidden window this runs showEvent(), which starts reading; on one already open only the
    // raising and focusing below have an effect.
    show();
    raise();
    activateWindow();
    table_->setFocus();
}

void SearchWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. The window was not closed in between, so it is still watching and needs no
    // catching up.
    if (event->spontaneous())
        return;
    // Paired with letGo() in closeEvent(); it comes before the build starts, so the builder knows
    // of this window by then.
    builder_.watch(this);
    startBuild();
    // Loads and builds that came while hidden did no work here.
    if (builder_.hasIndex() && !indexShown_) {
        // Remembers that the model has this index, so that showing the window again does not
        // search it anew until another build finishes.
        indexShown_ = true;
        model_->setIndex(builder_.index());
    }
    // Comes after the index, so that the current map and options are applied to the newest
    // records.
    keepCurrent([this] { updateStart(); });
}

void SearchWindow::closeEvent(QCloseEvent* event)
{
    builder_.letGo(this);
    // The window no longer follows the build, so the bar would stand still; a later startBuild()
    // shows it again.
    progress_->hide();
    QWidget::closeEvent(event);
}

void SearchWindow::startBuild()
{
    if (builder_.isBuilding())
        return;
    // A range from 0 to 0 makes the bar a busy indicator until the first progress report brings
    // the total.
    progress_->setRange(0, 0);
    progress_->show();
    builder_.start();
    updateCount();
}

void SearchWindow::onFinished()
{
    progress_->hide();
    // Marks the model's index as outdated. A hidden window stops here, and showEvent() hands the
    // new index over by this flag; a visible one takes it at once.
    indexShown_ = false;
    if (!isVisible())
        return;
    indexShown_ = true;
    keepCurrent([this] { model_->setIndex(builder_.index()); });
}

void SearchWindow::updateQuery()
{
    const SearchQuery query = this->query();
    // With another subject the current row is not kept, as its record number would mean a
    // different kind of record. The model is changed first, because the indicator's column and the
    // widths below are read from its new columns.
    if (query.What != model_->query().What) {
        model_->setQuery(query);
        // The columns are the subject's: the search's order again.
        table_->horizontalHeader()->setSortIndicator(model_->columnOf(SearchResultsModel::StepsField),
                                                     Qt::AscendingOrder);
        sizeColumns();
        updateCount();
        return;
    }
    // With the same subject the columns, their widths and the sort all stay; only the rows change.
    keepCurrent([&] { model_->setQuery(query); });
}

void SearchWindow::sizeColumns()
{
    // Widths from the widest value a column can hold, not from its rows:
    // measuring 200,000 rows would cost more than the search.
    QHeaderView* header = table_->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    const int padding = 3 * metrics.averageCharWidth();
    QString widestKind;
    // Measured again here, although the kinds list does the same, because the header may use
    // another font.
    for (int16_t kind = 0; kind < kKindsWithFigure; ++kind) {
        if (metrics.horizontalAdvance(MonsterKindName(kind, Wording::Window)) > metrics.horizontalAdvance(widestKind))
            widestKind = MonsterKindName(kind, Wording::Window);
    }
    // A sample of 28 letters stands for a map's line, so longer lines are cut and the width does
    // not depend on the index.
    const QString line(28, QLatin1Char('n'));
    for (int column = 0; column < model_->columnCount(); ++column) {
        const auto field = SearchResultsModel::Field(
            model_->headerData(column, Qt::Horizontal, SearchResultsModel::FieldRole).toInt());
        // The letters added to the kind leave room for the figure beside its name. Other columns
        // are sized for the longest 16-bit number, sign included.
        const QString widest = field == SearchResultsModel::MapField || field == SearchResultsModel::TargetField ? line
            : field == SearchResultsModel::KindField ? widestKind + QStringLiteral("MMM")
                                                     : QStringLiteral("-32768");
        const QString title = model_->headerData(column, Qt::Horizontal).toString();
        // Room for the sort arrow beside the title.
        header->resizeSection(column,
                              std::max(metrics.horizontalAdvance(title) + 2 * padding,
                                       metrics.horizontalAdvance(widest) + padding));
    }
}

// Passes on the shown map together with the route options. With no map shown the start stays
// empty, and the steps are not counted.
void SearchWindow::updateStart()
{
    std::optional<SearchStart> start;
    if (const std::optional<MapNumber> shown = session_.shownNumber()) {
        start = SearchStart{.From = *shown, .Options = session_.routeOptions()};
    }
    model_->setStart(start);
}

void SearchWindow::updateCount()
{
    // Before the first index the table is empty for want of data, not of matches, so the line says
    // that reading goes on instead of giving a count of zero.
    if (!builder_.hasIndex())
        count_->setText(tr("Карты ещё читаются…"));
    else
        count_->setText(SearchResultCountText(model_->resultCount()));
}

// Runs a change that resets the model and then finds the current result again. The result is known
// by its map and record, not by its row: one that was in row 12 may come back in row 3 and is made
// current there, in the same column. If the new query leaves it out, no row is made current.
void SearchWindow::keepCurrent(const std::function<void()>& change)
{
    const QModelIndex current = table_->currentIndex();
    const SearchSubject what = model_->query().What;
    std::optional<SearchHit> kept;
    // A copy, since the change refills the list this reference points into.
    if (current.isValid())
        kept = model_->hit(current.row());
    change();
    // Record numbers can be compared only within one subject.
    if (kept && model_->query().What == what) {
        for (int row = 0; row < model_->resultCount(); ++row) {
            const SearchHit& hit = model_->hit(row);
            if (hit.Map == kept->Map && hit.Record == kept->Record) {
                const QModelIndex at = model_->index(row, current.column());
                table_->setCurrentIndex(at);
                table_->scrollTo(at);
                break;
            }
        }
    }
    // Also needed when nothing was current, since the number of results may have changed all the
    // same.
    updateCount();
}

void SearchWindow::onActivated(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= model_->resultCount())
        return;
    // Copies: showing the map counts the steps again and refills the rows.
    const SearchHit hit = model_->hit(index.row());
    const SearchSubject what = model_->query().What;
    const QPoint at = model_->position(index.row());
    session_.chooseMap(hit.Map, MapSession::Cause::Search);
    // Goes by what the session shows now, not by what was asked for: if the map did not come up,
    // there is nothing to reveal, and a marker index would refer to another map.
    if (session_.shownNumber() != hit.Map)
        return;
    switch (what) {
    case SearchSubject::Monsters:
    case SearchSubject::Exits: {
        // Monsters and exits are revealed as markers, by their index on the map, so the session
        // can also highlight them.
        const MarkerHit marker =
            what == SearchSubject::Monsters ? MarkerHit::monster(hit.index()) : MarkerHit::exit(hit.index());
        session_.revealMarker(marker);
        session_.hoverMarker(marker);
        break;
    }
    case SearchSubject::HiddenObjects:
        // Hidden objects are revealed by position alone; it was read before the map changed, while
        // the row still belonged to this result.
        session_.revealPoint(at);
        break;
    }
    // The session keeps what it reveals: the window shows it as it opens.
    emit wholeMapRequested();
}

} // namespace mapview
