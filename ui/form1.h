#pragma once

#include "data/item_database.h"
#include "scene/map_view.h"
#include "scene/map_view_state.h"

#include <QWidget>

#include <functional>
#include <optional>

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

// The viewer's one window: the two map lists, the map canvas with its legend
// and the item panel of the hovered exit. It owns the state of the shown map
// and is the view the map loader draws on.
class Form1 : public QWidget, public MapView {
    Q_OBJECT
public:
    explicit Form1(QString dataFolder, QWidget* parent = nullptr);

    // Reads an item from the database; a seam so tests can count lookups.
    using ItemReader = std::function<ItemRecord(const QString& databasePath, int16_t itemNumber)>;
    void setItemReader(ItemReader reader) { readItem_ = std::move(reader); }

    const MapViewState& state() const { return state_; }
    MapCanvas* canvas() const { return picture1_; }

    // Shows map n; arrivalExit as for MapLoader::load.
    void loadMap(MapNumber n, int16_t arrivalExit);
    // The map last loaded, by a list or through an exit; none at start-up.
    std::optional<MapNumber> shownMap() const { return shownMap_; }
    // Looks an item up and shows it in the item panel.
    void Basik_OTSTOI(int16_t itemNumber);

    // MapView
    void setMapPicture(const QImage& picture) override;
    void drawRing(QPoint centre, int radius, QRgb colour) override;
    void drawBox(QPoint corner, QPoint oppositeCorner, QRgb colour) override;
    void setMapLine(const QString& caption) override;
    void setHiddenObjectCount(const QString& caption) override;
    void setMonsterCount(const QString& caption) override;
    void setMonsterMarkers(QList<MonsterMarker> markers) override;
    void setExitMarkers(QList<ExitMarker> markers) override;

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

    QLabel* addLabel(QWidget* parent, const char* name, QRect pixels, const QString& text);

    const QString dataFolder_;
    const std::optional<QString> itemRoot_;
    ItemReader readItem_;
    MapViewState state_;
    std::optional<MapNumber> shownMap_;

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
