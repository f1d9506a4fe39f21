/*
 * Compares the hover texts for monsters, level limits and exits with the exact Russian strings
 * expected, including negative and boundary values. Each text comes from one function that depends
 * only on its argument, so the tests share no state and can run in any order.
 */
#include "scene/hover_texts.h"

#include <QTest>

using namespace mapview;

class TestHoverTexts : public QObject {
    Q_OBJECT

private slots:
    void monsterInfoText_data();
    void monsterInfoText();
    void levelLimitText_data();
    void levelLimitText();
    void exitToolTip();
};

// Lines are parted by \r\n, with none after the last.
void TestHoverTexts::monsterInfoText_data()
{
    QTest::addColumn<MonsterEntry>("entry");
    QTest::addColumn<QString>("text");
    MonsterEntry worked;
    worked.X = 200;
    worked.Y = 150;
    worked.HP = 120;
    worked.Attack = 15;
    worked.Defence = 10;
    worked.Resist = 0;
    worked.AttackRange = 1;
    worked.Experience = 25;
    worked.RarItem = 0;
    worked.Guard = 1;
    worked.Kind = 7; // never shown
    QTest::newRow("worked example")
        << worked
        << QStringLiteral("X,Y 200,150\r\nHP 120\r\nАтака 15\r\nЗащита 10\r\nРезист 0\r\nДальность атаки 1\r\n"
                          "Опыт 25\r\nRAR Item 0\r\nГвард 1");
    // Values stand in the order of MonsterEntry's members, which is not the order of the text: HP,
    // -32768, is second here but follows X,Y when shown.
    const MonsterEntry negative{-1, -32768, -3, 17, -4, -5, -6, -7, -10, -1, 2};
    QTest::newRow("negative values")
        << negative
        << QStringLiteral("X,Y -3,17\r\nHP -32768\r\nАтака -4\r\nЗащита -5\r\nРезист -6\r\nДальность атаки -7\r\n"
                          "Опыт -10\r\nRAR Item -1\r\nГвард 2");
}

void TestHoverTexts::monsterInfoText()
{
    QFETCH(MonsterEntry, entry);
    QFETCH(QString, text);
    QCOMPARE(MonsterInfoText(entry), text);
}

void TestHoverTexts::levelLimitText_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");
    // Only limits above zero count as limits; 32767 is the largest an int16_t holds.
    QTest::newRow("20") << 20 << QStringLiteral("Ограничение по уровню!!! <20lvl");
    QTest::newRow("32767") << 32767 << QStringLiteral("Ограничение по уровню!!! <32767lvl");
    QTest::newRow("0") << 0 << QStringLiteral("По уровню нет ограничений");
    QTest::newRow("-1") << -1 << QStringLiteral("По уровню нет ограничений");
}

void TestHoverTexts::levelLimitText()
{
    QFETCH(int, limit);
    QFETCH(QString, text);
    // The column is an int for the sake of plain literals; rows must stay within int16_t, or this
    // cast changes them.
    QCOMPARE(LevelLimitText(int16_t(limit)), text);
}

void TestHoverTexts::exitToolTip()
{
    QCOMPARE(ExitToolTip(12), QStringLiteral("Вход на локацию № 12"));
    QCOMPARE(ExitToolTip(-1), QStringLiteral("Вход на локацию № -1"));
}

QTEST_GUILESS_MAIN(TestHoverTexts)
#include "test_hover_texts.moc"
