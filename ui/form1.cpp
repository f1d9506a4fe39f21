#include "ui/form1.h"

#include "data/map_catalogue.h"
#include "scene/hover_texts.h"
#include "scene/map_export.h"
#include "scene/map_rendering.h"
#include "ui/item_picture_view.h"
#include "ui/map_canvas.h"
#include "ui/map_line_label.h"
#include "ui/text_line_list.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>

namespace mapview {

namespace {

// The layout is drawn in twips; 15 of them make a pixel.
constexpr QRect Twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// The layout was drawn in pixels for a narrow 8-point interface font; common
// default fonts (DejaVu Sans 9 pt) cut several of its fixed texts. At 10 px
// (7.5 pt at 96 dpi) this face fits them all, the widest, Label16, with 23 px
// to spare. The size is in pixels, like the layout: a point size would grow
// with a screen's dots per inch while the labels keep their pixel sizes.
// Without the face installed, Qt falls back to another family and the layout
// still comes up, only with texts that may be cut.
QFont WindowFont()
{
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(10);
    return font;
}

void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

Form1::Form1(MapSession& session, QWidget* parent) : QWidget(parent), session_(session), readItem_(FindItemRecord)
{
    setFont(WindowFont());
    buildControls();
    connectSession();
    Form_Load();
}

QLabel* Form1::addLabel(QWidget* parent, const char* name, QRect pixels, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(pixels);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void Form1::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Просмотрщик карт — карты, монстры и порталы игрового мира"));
    resize(860, 613);

    // Labels first: they lie below every other kind of control.
    addLabel(this, "Label1", Twips(120, 3600, 1335, 255), tr("Всего монстров:"));
    label2_ = addLabel(this, "Label2", Twips(1560, 3600, 375, 255), QStringLiteral("000"));
    label15_ = addLabel(this, "Label15", Twips(2040, 3600, 375, 255), QStringLiteral("0"));
    SetPaletteColour(label15_, QPalette::WindowText, QColor(255, 0, 0));
    label14_ = new MapLineLabel(QStringLiteral("0"), this);
    label14_->setObjectName(QStringLiteral("Label14"));
    label14_->setGeometry(Twips(2640, 4800, 4665, 255));
    label14_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label13_ = addLabel(this, "Label13", Twips(7500, 4800, 1035, 255), QStringLiteral("0"));
    const struct {
        const char* name;
        QRect place;
        QString text;
    } legend[] = {
        {"Label16", Twips(2670, 5190, 5505, 195),
         tr("Вход\\Выход (Щелкая на нем вы автоматически перемеаетесь на карту)")},
        {"Label18", Twips(2670, 5400, 5475, 195), tr("Красной широкой окружностью показано место появления")},
        {"Label19", Twips(2670, 5670, 5475, 735),
         tr("Мобы(зомбы,троли и тд) не показываются на многих картах т.к. администрация игры не кидает "
            "с патчами файлы в которых описаны все мобы")},
        {"Label20", Twips(2670, 6450, 5505, 315), tr("Узкой окружностью отмечаются спрятанные обьекты,сундуки.")},
        {"Label26", Twips(2670, 6840, 4995, 285), tr("Мобы гварды обведены красным кружком")},
    };
    for (const auto& help : legend)
        addLabel(this, help.name, help.place, help.text)->setWordWrap(true);
    label25_ = addLabel(this, "Label25", Twips(2670, 7260, 5565, 1875), tr("Label25"));
    QLabel* label17 = addLabel(this, "Label17", Twips(8700, 8130, 405, 285), QString());
    label17->setAutoFillBackground(true);
    SetPaletteColour(label17, QPalette::Window, QColor(255, 0, 255));

    list1_ = new TextLineList(this);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setGeometry(Twips(0, 0, 3885, 3570));

    file1_ = new TextLineList(this);
    file1_->setObjectName(QStringLiteral("File1"));
    file1_->setGeometry(Twips(30, 3960, 2385, 5160));

    check1_ = new QCheckBox(tr("Check1"), this);
    check1_->setObjectName(QStringLiteral("Check1"));
    check1_->setGeometry(Twips(2700, 3960, 1095, 345));

    picture1_ = new MapCanvas(session_, this);
    picture1_->setGeometry(Twips(4080, 0, 5895, 4575));
    picture1_->setFocusPolicy(Qt::TabFocus);

    picture13_ = new PictureBox(this);
    picture13_->setObjectName(QStringLiteral("Picture13"));
    picture13_->setGeometry(Twips(4080, 30, 5775, 4545));
    picture13_->hide();

    frame2_ = new QFrame(this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    frame2_->setGeometry(Twips(9870, 60, 4245, 7425));
    frame2_->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame2_->setAutoFillBackground(true);
    SetPaletteColour(frame2_, QPalette::Window, palette().color(QPalette::Inactive, QPalette::Highlight));
    addLabel(frame2_, "Label23", Twips(150, 270, 3885, 255), tr("Итемс необходимый для прохода  в портал"));
    label21_ = addLabel(frame2_, "Label21", Twips(150, 570, 3885, 825), QString());
    label22_ = addLabel(frame2_, "Label22", Twips(150, 1440, 3885, 915), QString());
    label21_->setWordWrap(true);
    label22_->setWordWrap(true);
    wb_ = new ItemPictureView(frame2_);
    wb_->setObjectName(QStringLiteral("wb"));
    wb_->setGeometry(Twips(150, 2460, 3915, 3075));
    wb_->setFocusPolicy(Qt::TabFocus);
    text2_ = new QLineEdit(frame2_);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setGeometry(Twips(120, 5640, 3975, 375));
    label24_ = addLabel(frame2_, "Label24", Twips(120, 6210, 3885, 1065), QString());
    label24_->setWordWrap(true);

    // A real label, so that a screen reader reads it; a click on it opens the
    // folder dialog.
    emptyLabel_ = new QLabel(tr("В папке нет карт. Откройте папку с картами: Ctrl+O"), this);
    emptyLabel_->setObjectName(QStringLiteral("EmptyFolder"));
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setAutoFillBackground(true);
    emptyLabel_->setGeometry(picture1_->geometry());
    emptyLabel_->setCursor(Qt::PointingHandCursor);
    emptyLabel_->installEventFilter(this);
    emptyLabel_->hide();

    // Picture13 and the item panel lie above the canvas; the panel covers its
    // rightmost pixels.
    picture13_->raise();
    emptyLabel_->raise();
    frame2_->raise();

    setTabOrder(file1_, picture1_);
    setTabOrder(picture1_, wb_);
    setTabOrder(wb_, text2_);
    setTabOrder(text2_, list1_);
    setTabOrder(list1_, check1_);
    file1_->setFocus();

    connect(file1_, &TextLineList::currentRowChanged, this, &Form1::File1_Click);
    connect(list1_, &TextLineList::currentRowChanged, this, &Form1::List1_Click);
    // A click on the line that is already current changes no row; it must
    // still bring that line's map back when another is shown.
    connect(file1_, &TextLineList::lineClicked, this, &Form1::fileLineClicked);
    connect(list1_, &TextLineList::lineClicked, this, &Form1::catalogueLineClicked);
    connect(check1_, &QCheckBox::toggled, this, &Form1::Check1_Click);

    // The canvas's menu; the plain view in its place offers the same.
    saveAction_ = new QAction(tr("Сохранить карту как PNG…"), this);
    saveAction_->setEnabled(false);
    connect(saveAction_, &QAction::triggered, this, &Form1::saveMapPictureAs);
    // The legacy layout has no status line: the followed route shows in the
    // canvas's menu (and tooltip), where its ring is.
    routeLine_ = new QAction(this);
    routeLine_->setEnabled(false);
    stopRoute_ = new QAction(tr("Прекратить маршрут"), this);
    connect(stopRoute_, &QAction::triggered, &session_, &MapSession::stopRoute);
    routeEnd_ = new QAction(this);
    routeEnd_->setSeparator(true);
    for (QWidget* view : {static_cast<QWidget*>(picture1_), static_cast<QWidget*>(picture13_)}) {
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        view->addActions({routeLine_, stopRoute_, routeEnd_});
    }
    showRoute();
    chooseSaveFile_ = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, saveAction_->text(), proposed, QStringLiteral("PNG (*.png)"));
    };
}

void Form1::addCanvasActions(const QList<QAction*>& actions)
{
    for (QWidget* view : {static_cast<QWidget*>(picture1_), static_cast<QWidget*>(picture13_)}) {
        view->removeAction(saveAction_);
        view->addActions(actions);
        view->addAction(saveAction_); // last, where it always was
    }
}

void Form1::connectSession()
{
    connect(&session_, &MapSession::mapShown, this,
            [this](MapNumber, MapSession::Arrival how, MapSession::Cause cause) {
                showLoadedMap(how, cause);
                showRoute();
            });
    connect(&session_, &MapSession::routeStarted, this, &Form1::showRoute);
    connect(&session_, &MapSession::routeLost, this, &Form1::showRoute);
    connect(&session_, &MapSession::routeArrived, this, &Form1::showRoute);
    connect(&session_, &MapSession::routeAdvanced, this, &Form1::showRoute);
    connect(&session_, &MapSession::routeStopped, this, &Form1::showRoute);
    connect(&session_, &MapSession::plainChanged, this, &Form1::showPlain);
    connect(&session_, &MapSession::pointedAt, this, &Form1::Picture1_MouseMove);
    connect(&session_, &MapSession::monsterHovered, this, &Form1::sp_MouseMove);
    connect(&session_, &MapSession::exitHovered, this, &Form1::lblExits_MouseMove);
    connect(&session_, &MapSession::catalogueChanged, this, &Form1::refillLists);
}

void Form1::Form_Load()
{
    // Neither list may take a selection (and load a map) while filling.
    const QSignalBlocker blockFiles(file1_);
    const QSignalBlocker blockList(list1_);
    fillLists();
    // A list view makes its first line current when it takes the focus unless
    // a current line was set explicitly; that would load a map at start-up.
    file1_->setCurrentIndex(QModelIndex());
    list1_->setCurrentIndex(QModelIndex());
}

void Form1::fillLists()
{
    const MapCatalogue& catalogue = session_.catalogue();
    file1_->setLines(catalogue.Files);
    list1_->setLines(catalogue.Entries);
    emptyLabel_->setVisible(catalogue.Files.isEmpty());
}

void Form1::refillLists()
{
    // The selected line is kept by its file, wherever the change moved it;
    // nothing is loaded, since the shown map did not change.
    const QString selected = file1_->line(file1_->currentRow());
    const int scrolled = file1_->verticalScrollBar()->value();
    const QSignalBlocker blockFiles(file1_);
    const QSignalBlocker blockList(list1_);
    fillLists();
    const int row = selected.isEmpty() ? -1 : session_.catalogue().Files.indexOf(selected);
    if (row >= 0) {
        file1_->setCurrentRow(row);
        list1_->setCurrentRow(row);
    } else {
        file1_->setCurrentIndex(QModelIndex());
        list1_->setCurrentIndex(QModelIndex());
        file1_->verticalScrollBar()->setValue(scrolled);
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == emptyLabel_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit openFolderAsked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::File1_Click(int row)
{
    if (const std::optional<MapNumber> n = MapNumberFromFileName(file1_->line(row)))
        session_.showMap(*n);
}

void Form1::List1_Click(int row)
{
    if (row >= 0)
        file1_->setCurrentRow(row); // File1_Click loads the map
}

void Form1::fileLineClicked(int row)
{
    // The press of this click has usually loaded the map already. A map
    // entered through an exit is not the map chosen: the choice shows it
    // without the arrival ring.
    const std::optional<MapNumber> n = MapNumberFromFileName(file1_->line(row));
    if (n)
        session_.showMap(*n); // nothing when it is shown as chosen
}

void Form1::catalogueLineClicked(int row)
{
    if (row < 0)
        return;
    if (file1_->currentRow() == row)
        fileLineClicked(row);
    else
        file1_->setCurrentRow(row); // File1_Click loads the map
}

void Form1::Check1_Click(bool checked)
{
    session_.setPlain(checked);
}

void Form1::showPlain(bool plain)
{
    const QSignalBlocker quiet(check1_);
    check1_->setChecked(plain);
    picture13_->setVisible(plain);
}

void Form1::Picture1_MouseMove(QPoint canvasPoint)
{
    label13_->setText(QString::number(canvasPoint.x()) + QLatin1Char(':') + QString::number(canvasPoint.y()));
}

void Form1::sp_MouseMove(int index)
{
    const MarkerIndex& markers = session_.markers();
    if (index >= 1 && index <= markers.monsterCount())
        label25_->setText(MonsterInfoLines(markers.monster(index)));
}

void Form1::lblExits_MouseMove(int index)
{
    // The session reports an exit once per exit entered.
    const MarkerIndex& markers = session_.markers();
    if (index < 1 || index > markers.exitCount())
        return;
    const ExitEntry& exit = markers.exit(index);
    if (exit.RequiredItem > 0) {
        Basik_OTSTOI(exit.RequiredItem);
    } else {
        label21_->clear();
        label22_->clear();
        wb_->navigate(QString());
    }
    text2_->setText(LevelLimitText(exit.LevelLimit));
}

void Form1::Basik_OTSTOI(int16_t itemNumber)
{
    const std::optional<QString>& itemRoot = session_.itemRoot();
    if (!itemRoot) {
        label21_->clear();
        label22_->clear();
        return;
    }
    const QString database = ItemDatabasePath(*itemRoot);
    label24_->setText(database);
    const std::optional<FoundItem> found = readItem_(database, itemNumber);
    label21_->setText(found ? WithoutFiller(found->Record.Name) : QString());
    label22_->setText(found ? WithoutFiller(found->Record.InfoText) : QString());
    // Without the picture number there is no picture of the item to show;
    // picture 0 is another item's.
    wb_->navigate(found && found->HasPicture ? ItemPicturePath(*itemRoot, found->Record.PictureNumber) : QString());
}

std::optional<MapNumber> Form1::shownMap() const
{
    return session_.shownNumber();
}

const LoadedMap& Form1::shownLoadedMap() const
{
    return session_.shownMap();
}

void Form1::selectListedLine(MapNumber n)
{
    // The lines move as a click on them would move them, without loading
    // the map a second time.
    for (int row = 0; row < file1_->count(); ++row) {
        if (MapNumberFromFileName(file1_->line(row)) == n) {
            const QSignalBlocker quietFiles(file1_);
            const QSignalBlocker quietList(list1_);
            file1_->setCurrentRow(row);
            list1_->setCurrentRow(row);
            return;
        }
    }
}

void Form1::showRoute()
{
    const QString text = session_.routeText();
    QString shownText = text;
    routeLine_->setText(shownText.replace(QLatin1Char('&'), QStringLiteral("&&"))); // no mnemonics from game texts
    routeLine_->setVisible(!text.isEmpty());
    stopRoute_->setVisible(session_.routeTarget().has_value());
    routeEnd_->setVisible(!text.isEmpty());
}

void Form1::showLoadedMap(MapSession::Arrival how, MapSession::Cause cause)
{
    const LoadedMap& shown = session_.shownMap();
    // The lists stay as they are for a map chosen in them; a choice made
    // elsewhere moves them, a journey does not.
    if (how == MapSession::Arrival::Chosen && cause != MapSession::Cause::List)
        selectListedLine(shown.Number);

    label14_->setMapLine(shown.Texts.Title, shown.Texts.Statistics);
    label15_->setText(shown.Texts.HiddenObjectCount);
    label2_->setText(shown.Texts.MonsterCount);

    // An unusable picture blanks the canvas rather than leaving the previous
    // map's picture, which this map's marks would then be drawn over.
    RenderOptions canvas;
    canvas.ExitSquares = false; // painted over the picture as markers
    canvas.Background = picture1_->palette().color(QPalette::Window).rgb();
    canvas.MinimumSize = kCanvasSize;
    picture1_->redraw([&](QImage& image) { RenderMap(shown, image.rect(), canvas, image); });

    RenderOptions plain;
    plain.Marks = plain.ArrivalRing = plain.ExitSquares = false;
    plain.Background = picture13_->palette().color(QPalette::Window).rgb();
    picture13_->redraw([&](QImage& image) { RenderMap(shown, image.rect(), plain, image); });

    saveAction_->setEnabled(!shown.Picture.isNull());
}

QString Form1::saveMapPicture(const QString& path) const
{
    const std::optional<ExportFailure> failure =
        ExportMapPicture(session_.shownMap(), path, {.Scale = 1, .Plain = session_.plain(), .ArrivalRing = true});
    return failure ? ExportFailureText(*failure) : QString();
}

QString Form1::proposedPicturePath() const
{
    const QString name = QString::number(session_.shownMap().Number) + QStringLiteral(".png");
    const QString data = QFileInfo(session_.dataFolder()).canonicalFilePath();
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath()}) {
        const QFileInfo place(folder);
        if (!folder.isEmpty() && place.isDir() && place.canonicalFilePath() != data)
            return QDir(folder).filePath(name);
    }
    return QDir(QDir::tempPath()).filePath(name);
}

void Form1::saveMapPictureAs()
{
    if (session_.shownMap().Picture.isNull())
        return;
    const QString path = chooseSaveFile_(proposedPicturePath());
    if (path.isEmpty())
        return;
    const QString error = saveMapPicture(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, saveAction_->text(), error);
}

} // namespace mapview
