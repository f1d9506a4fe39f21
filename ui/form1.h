#pragma once

#include "data/item_database.h"
#include "scene/loaded_map.h"
#include "ui/map_session.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace mapview {

class ItemPictureView;
class MapCanvas;
class MapLineLabel;
class PictureBox;
class TextLineList;

// The viewer's main window: the two map lists, the map canvas with its
// legend and the item panel of the hovered exit. It shows the session's map
// and changes it only through the session; other windows of the session are
// made and wired elsewhere, and reach it the same way.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(MapSession& session, QWidget* parent = nullptr);

    // Reads an item from the database; a seam so tests can count lookups.
    // Nothing when the database does not hold the item.
    using ItemReader = std::function<std::optional<FoundItem>(const QString& databasePath, int16_t itemNumber)>;
    void setItemReader(ItemReader reader) { readItem_ = std::move(reader); }

    MapSession& session() const { return session_; }
    MapCanvas* canvas() const { return picture1_; }

    // Looks an item up and shows it in the item panel.
    void Basik_OTSTOI(int16_t itemNumber);

    // The map last loaded, by a list or through an exit; none at start-up.
    std::optional<MapNumber> shownMap() const;
    const LoadedMap& shownLoadedMap() const;

    // Actions offered in the canvas's menu (and the plain view's in its
    // place), after the route's and before saving.
    void addCanvasActions(const QList<QAction*>& actions);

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

    // The label over the canvas that says the folder holds no map; shown
    // only while it holds none.
    QLabel* emptyFolderLabel() const { return emptyLabel_; }

signals:
    // The player asked for another folder (by clicking the empty folder's
    // label).
    void openFolderAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLists();
    void refillLists();
    void buildControls();
    void connectSession();
    void Form_Load();
    void File1_Click(int row);
    void List1_Click(int row);
    void fileLineClicked(int row);
    void catalogueLineClicked(int row);
    void Check1_Click(bool checked);
    void Picture1_MouseMove(QPoint canvasPoint);
    void sp_MouseMove(int index);
    void lblExits_MouseMove(int index);
    void showLoadedMap(MapSession::Arrival how, MapSession::Cause cause);
    void showRoute();
    void selectListedLine(MapNumber n);
    void showPlain(bool plain);
    void saveMapPictureAs();

    QLabel* addLabel(QWidget* parent, const char* name, QRect pixels, const QString& text);

    MapSession& session_;
    ItemReader readItem_;
    SaveFileChooser chooseSaveFile_;
    QAction* saveAction_ = nullptr;
    // The followed route in the canvas's menu: where it leads, and the way
    // to drop it; hidden while none is followed.
    QAction* routeLine_ = nullptr;
    QAction* stopRoute_ = nullptr;
    QAction* routeEnd_ = nullptr;

    TextLineList* list1_ = nullptr;
    TextLineList* file1_ = nullptr;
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
    QLabel* emptyLabel_ = nullptr;
};

} // namespace mapview
