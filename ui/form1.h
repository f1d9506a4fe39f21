#pragma once

#include "data/item_database.h"
#include "scene/loaded_map.h"
#include "scene/map_loader.h"
#include "scene/map_view_state.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;

namespace mapview {

class ItemPictureView;
class MapCanvas;
class MapLineLabel;
class PictureBox;
class WholeMapWindow;

// The viewer's main window: the two map lists, the map canvas with its
// legend and the item panel of the hovered exit. It owns the shown map and
// the state its handlers read.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QString dataFolder, QWidget* parent = nullptr);

    // Reads an item from the database; a seam so tests can count lookups.
    using ItemReader = std::function<ItemRecord(const QString& databasePath, int16_t itemNumber)>;
    void setItemReader(ItemReader reader) { readItem_ = std::move(reader); }

    const MapViewState& state() const { return state_; }
    MapCanvas* canvas() const { return picture1_; }

    // Shows map n. arrivalExit is the index, in the exit table of the map
    // being left, of the exit the map is entered through; 0 when chosen from
    // a list.
    void loadMap(MapNumber n, int16_t arrivalExit = 0);
    // Looks an item up and shows it in the item panel.
    void Basik_OTSTOI(int16_t itemNumber);

    // The map last loaded, by a list or through an exit; none at start-up.
    std::optional<MapNumber> shownMap() const { return state_.ShownMap; }
    const LoadedMap& shownLoadedMap() const { return shown_; }
    // Selects n's line in both lists as a click on List1 would, and loads n,
    // also when its line is already selected but another map is shown. A map
    // the lists do not hold is loaded all the same.
    void showListedMap(MapNumber n);
    // Loads target with the arrival ring at arrival, as an exit click does.
    void travelTo(MapNumber target, QPoint arrival);

    // Opens the whole-map window, or raises it when it is open.
    void showWholeMap();
    // Null until the whole-map window is first opened.
    WholeMapWindow* wholeMapWindow() const { return wholeMap_; }

    // Saves the shown map as a PNG at its picture's size, as the canvas shows
    // it (arrival ring included, marks left out while Check1 shows the bare
    // map); the reason for a failure, or an empty text.
    QString saveMapPicture(const QString& path) const;
    // Asks where to save; a seam so tests need no dialog. It gets the
    // proposed path and answers the chosen one, empty for none.
    using SaveFileChooser = std::function<QString(const QString& proposedPath)>;
    void setSaveFileChooser(SaveFileChooser chooser) { chooseSaveFile_ = std::move(chooser); }
    // "<n>.png" in the user's pictures folder, else the home folder; never
    // the data folder.
    QString proposedPicturePath() const;

signals:
    void mapShown(mapview::MapNumber n);
    // Ctrl+F in this window or the whole-map window; the atlas answers it.
    void atlasRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void File1_Click(int row);
    void List1_Click(int row);
    void fileLineClicked(int row);
    void catalogueLineClicked(int row);
    void Check1_Click(bool checked);
    void Picture1_MouseMove(QPoint canvasPoint);
    void sp_MouseMove(int index);
    void lblExits_MouseMove(int index);
    void lblExits_Click(int index);
    void showLoadedMap(LoadedMap map);
    void showInWholeMap();
    void saveMapPictureAs();
    QRgb canvasBackground() const;

    QLabel* addLabel(QWidget* parent, const char* name, QRect pixels, const QString& text);

    const QString dataFolder_;
    const std::optional<QString> itemRoot_;
    ItemReader readItem_;
    MapLoader loader_;
    LoadedMap shown_;
    MapViewState state_;
    SaveFileChooser chooseSaveFile_;
    WholeMapWindow* wholeMap_ = nullptr;
    QAction* wholeMapAction_ = nullptr;
    QAction* saveAction_ = nullptr;

    QListWidget* list1_ = nullptr;
    QListWidget* file1_ = nullptr;
    QCheckBox* check1_ = nullptr;
    MapCanvas* picture1_ = nullptr;
    PictureBox* picture13_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* label13_ = nullptr;
    MapLineLabel* label14_ = nullptr;
    QLabel* label15_ = nullptr;
    QLabel* label21_ = nullptr;
    QLabel* label22_ = nullptr;
    QLabel* label24_ = nullptr;
    QLabel* label25_ = nullptr;
    QFrame* frame2_ = nullptr;
    ItemPictureView* wb_ = nullptr;
    QLineEdit* text2_ = nullptr;
};

} // namespace mapview
