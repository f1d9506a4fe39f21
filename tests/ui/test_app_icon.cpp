#include "ui/app_icon.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

using namespace mapview;

namespace {

// Pixels an icon shows: not transparent.
int Drawn(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    }
    return drawn;
}

} // namespace

class TestAppIcon : public QObject {
    Q_OBJECT
private slots:
    void drawnAtEverySizeAWindowAsksFor_data();
    void drawnAtEverySizeAWindowAsksFor();
};

void TestAppIcon::drawnAtEverySizeAWindowAsksFor_data()
{
    QTest::addColumn<int>("size");
    // Title bars, task switchers, docks; 20 and 40 lie between renditions.
    for (int size : {16, 20, 32, 40, 48, 64, 128, 256})
        QTest::addRow("%d px", size) << size;
}

// From the compiled-in files alone, with or without Qt's SVG plugin: where
// it is missing (as here, unless qt6-svg is installed), the PNGs carry it.
void TestAppIcon::drawnAtEverySizeAWindowAsksFor()
{
    QFETCH(int, size);
    const QIcon icon = ApplicationIcon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    // The folded map covers most of the square, whatever the size.
    QVERIFY2(Drawn(image) > size * size / 2, qPrintable(QString::number(Drawn(image))));
}

QTEST_MAIN(TestAppIcon)
#include "test_app_icon.moc"
