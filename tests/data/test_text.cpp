/*
 * Pins DecodeWindows1251 from two sides: a table of chosen bytes with the text they must give, and
 * a run over all 256 byte values against Qt's own "windows-1251" converter. Both hold it to one
 * UTF-16 unit per byte, with nothing dropped, merged or replaced.
 */
#include "data/windows1251.h"

#include <QStringDecoder>
#include <QTest>

using namespace mapview;

class TextTest : public QObject {
    Q_OBJECT

private slots:
    void decodesKnownBytes_data();
    void decodesKnownBytes();
    void agreesWithIcuOnEveryByte();
};

void TextTest::decodesKnownBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    // Built by count, since a QByteArray made from the literal "\0" alone would be empty.
    QTest::newRow("NUL stays NUL") << QByteArray(1, '\0') << QString(1, QChar(0));
    QTest::newRow("ASCII") << QByteArray("Old mill 7") << QStringLiteral("Old mill 7");
    QTest::newRow("DEL") << QByteArray("\x7f") << QString(1, QChar(0x7f));
    QTest::newRow("village") << QByteArray("\xc4\xe5\xf0\xe5\xe2\xed\xff") << QStringLiteral("Деревня");
    QTest::newRow("first and last capital") << QByteArray("\xc0\xdf") << QStringLiteral("АЯ");
    QTest::newRow("first and last small") << QByteArray("\xe0\xff") << QStringLiteral("ая");
    // These two lie outside the run 0xC0 to 0xFF, which maps in order to U+0410 to U+044F.
    QTest::newRow("yo") << QByteArray("\xa8\xb8") << QStringLiteral("Ёё");
    QTest::newRow("numero and euro") << QByteArray("\xb9\x88") << QStringLiteral("№€");
    QTest::newRow("unassigned 0x98") << QByteArray("\x98") << QString(1, QChar(0x98));
    QTest::newRow("no-break and soft hyphen") << QByteArray("\xa0\xad") << QString::fromUtf16(u"\u00a0\u00ad");
    // A fixed-length field keeps its length whatever it holds.
    QTest::newRow("NULs and 0x98 inside a field")
        << QByteArray("Ab\0\0\x98\xc0z", 7) << QString::fromUtf16(u"Ab\0\0\u0098\u0410z", 7);
}

void TextTest::decodesKnownBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const QString decoded = DecodeWindows1251(bytes);
    // Lengths first, so a lost or extra character is reported as such.
    QCOMPARE(decoded.size(), bytes.size());
    QCOMPARE(decoded, text);
}

void TextTest::agreesWithIcuOnEveryByte()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);

    QStringDecoder icu("windows-1251");
    // Qt may lack this converter; the test then fails here rather than on a meaningless
    // comparison.
    QVERIFY(icu.isValid());
    const QString expected = icu.decode(all);
    QVERIFY(!icu.hasError());
    QCOMPARE(expected.size(), 256);
    QCOMPARE(expected.at(0x98), QChar(0x98));

    QStringList disagreements;
    for (int b = 0; b < 256; ++b) {
        // Decoded singly, so one byte giving the wrong number of characters cannot shift the bytes
        // after it.
        const QString one = DecodeWindows1251(QByteArray(1, char(b)));
        if (one != QString(1, expected.at(b)))
            disagreements << QStringLiteral("0x%1 gives %2 instead of U+%3")
                                 .arg(b, 2, 16, QLatin1Char('0'))
                                 .arg(one.size() == 1
                                          ? QStringLiteral("U+%1").arg(one.at(0).unicode(), 4, 16, QLatin1Char('0'))
                                          : QStringLiteral("%1 characters").arg(one.size()))
                                 .arg(expected.at(b).unicode(), 4, 16, QLatin1Char('0'));
    }
    QCOMPARE(disagreements, QStringList());
    // The same bytes in one call, to show that neighbours do not alter the result.
    QCOMPARE(DecodeWindows1251(all), expected);
}

QTEST_GUILESS_MAIN(TextTest)
#include "test_text.moc"
