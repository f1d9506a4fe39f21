#include "data/exit_file.h"
#include "data/world_index_builder.h"
#include "tests/support/folder_snapshot.h"
#include "tests/ui/window_driver.h"
#include "tools/worldgen/world_writer.h"
#include "ui/text_line_list.h"
#include "ui/whole_map_view.h"
#include "ui/whole_map_window.h"

#include <QTemporaryDir>

using namespace mapview;

class TestDataFolderUntouched : public QObject {
    Q_OBJECT

private slots:
    void browsingTheWorldChangesNoFile();
};

// Every map is loaded, every reachable marker hovered (which reads the item
// database and pictures) and every reachable exit clicked; the world's folder
// must be exactly as it was.
void TestDataFolderUntouched::browsingTheWorldChangesNoFile()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(WriteWorld(root.path()));
    const QStringList before = FolderSnapshot(root.path());
    QVERIFY(before.size() > 10);

    const QString maps = root.path() + QStringLiteral("/maps");
    WindowDriver window(maps);
    auto* file1 = window.control<TextLineList>("File1");
    QVERIFY(file1->count() > 0);
    MapCanvas* canvas = window.form.canvas();
    const QRect drawingArea(QPoint(0, 0), canvas->contentsRect().size());
    // A marker is reached through its middle pixel, if that shows: inside the
    // drawing area and not under the item panel.
    const auto reachable = [&](QPoint mapPixel) {
        return drawingArea.contains(mapPixel) && window.form.childAt(window.onCanvas(mapPixel)) == canvas;
    };
    const auto loadRow = [&](int row) {
        file1->setCurrentRow(-1); // choosing the current row again loads nothing
        file1->setCurrentRow(row);
    };
    const QPoint monsterMiddle(MonsterMarker::kSize / 2, MonsterMarker::kSize / 2);
    const QPoint exitMiddle(ExitMarker::kSize / 2, ExitMarker::kSize / 2);

    int monstersHovered = 0;
    int exitsEntered = 0;
    int travels = 0;
    for (int row = 0; row < file1->count(); ++row) {
        loadRow(row);
        for (const MonsterMarker& marker : canvas->monsterMarkers()) {
            if (reachable(marker.TopLeft + monsterMiddle)) {
                window.moveTo(marker.TopLeft + monsterMiddle);
                ++monstersHovered;
            }
        }
        const QList<ExitMarker> exits = canvas->exitMarkers();
        for (qsizetype i = 0; i < exits.size(); ++i) {
            if (reachable(exits[i].TopLeft + exitMiddle)) {
                window.moveTo(exits[i].TopLeft + exitMiddle);
                exitsEntered += window.session.hoveredExit() == i + 1;
            }
        }
        for (qsizetype i = 0; i < exits.size(); ++i) {
            if (!reachable(exits[i].TopLeft + exitMiddle))
                continue;
            loadRow(row);
            const MapNumber target = window.session.markers().exit(i + 1).TargetMap;
            window.clickAt(exits[i].TopLeft + exitMiddle);
            // The click went through: the target's exits are the ones shown.
            QCOMPARE(window.session.shownMap().Exits.Entries, LoadExitFile(maps, target).Entries);
            ++travels;
        }
    }
    // Guards against a run that reached nothing.
    QVERIFY(monstersHovered > 0);
    QVERIFY(exitsEntered > 0);
    QVERIFY(travels > 0);
    QVERIFY(window.text("Label25") != QStringLiteral("Label25"));

    // The other windows read the same files: the whole map of every map, and
    // the atlas's index with its routes and item names.
    window.windows.showWholeMap();
    for (int row = 0; row < file1->count(); ++row) {
        loadRow(row);
        window.windows.wholeMap()->view()->rendering();
    }
    window.windows.showAtlas();
    QTRY_VERIFY_WITH_TIMEOUT(window.session.worldIndex().hasIndex() && !window.session.worldIndex().isBuilding(),
                             20000);
    window.form.close();

    const QStringList after = FolderSnapshot(root.path());
    QVERIFY2(after == before, qPrintable(SnapshotDifference(before, after)));
}

QTEST_MAIN(TestDataFolderUntouched)
#include "test_data_folder_untouched.moc"
