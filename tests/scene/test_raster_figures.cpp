#include "scene/raster_figures.h"

#include <QPainter>
#include <QTest>

using namespace mapview;

namespace {

constexpr QRgb kBackground = 0xff204060;
constexpr QRgb kInk = 0xffff0000;

QImage Blank()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(kBackground);
    return image;
}

// The painter's figure drawn whole on a larger image and then cut to the
// small one: the painter itself drops a corner pixel of a box it clips.
QImage PaintedByQt(const std::function<void(QPainter&)>& draw)
{
    const QPoint margin(40, 40);
    QImage large(Blank().size() + QSize(2 * margin.x(), 2 * margin.y()), QImage::Format_RGB32);
    large.fill(kBackground);
    QPainter painter(&large);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor::fromRgb(kInk), 1));
    painter.setBrush(Qt::NoBrush);
    painter.translate(margin);
    draw(painter);
    painter.end();
    return large.copy(QRect(margin, Blank().size()));
}

} // namespace

// The canvas writes its figures straight into the image for speed; they must
// be exactly the pixels of the painter's figures, cut at the image's edges.
class TestRasterFigures : public QObject {
    Q_OBJECT

private slots:
    void ringMatchesPainter_data();
    void ringMatchesPainter();
    void boxMatchesPainter_data();
    void boxMatchesPainter();
};

void TestRasterFigures::ringMatchesPainter_data()
{
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<int>("radius");
    for (int r = 1; r <= 8; ++r) {
        for (const QPoint centre :
             {QPoint(11, 8), QPoint(0, 0), QPoint(2, 2), QPoint(22, 14), QPoint(-3, 5), QPoint(30, 8)})
            QTest::addRow("r%d at %d,%d", r, centre.x(), centre.y()) << centre << r;
    }
}

void TestRasterFigures::ringMatchesPainter()
{
    QFETCH(QPoint, centre);
    QFETCH(int, radius);
    QImage ours = Blank();
    RasterRing(ours, centre, radius, kInk);
    QCOMPARE(ours, PaintedByQt([&](QPainter& p) { p.drawEllipse(centre, radius, radius); }));
}

void TestRasterFigures::boxMatchesPainter_data()
{
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<int>("half");
    for (int a : {1, 2, 4}) {
        for (const QPoint centre : {QPoint(11, 8), QPoint(0, 0), QPoint(23, 15), QPoint(-2, 3)})
            QTest::addRow("box %d at %d,%d", a, centre.x(), centre.y()) << centre << a;
    }
}

void TestRasterFigures::boxMatchesPainter()
{
    QFETCH(QPoint, centre);
    QFETCH(int, half);
    const QPoint corner = centre - QPoint(half, half);
    QImage ours = Blank();
    RasterBox(ours, corner, centre + QPoint(half, half), kInk);
    QCOMPARE(ours, PaintedByQt([&](QPainter& p) { p.drawRect(QRect(corner, QSize(2 * half, 2 * half))); }));
}

QTEST_GUILESS_MAIN(TestRasterFigures)
#include "test_raster_figures.moc"
