<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="ru_RU">
<context>
    <name>WorldTexts</name>
    <message numerus="yes">
        <source>%n карт</source>
        <translation>
            <numerusform>%n карта</numerusform>
            <numerusform>%n карты</numerusform>
            <numerusform>%n карт</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Карт: %n</source>
        <translation>
            <numerusform>Карт: %n</numerusform>
            <numerusform>Карт: %n</numerusform>
            <numerusform>Карт: %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>mapview::MapSession</name>
    <message numerus="yes">
        <source>До %1, переходов: %n. Следующий: %2</source>
        <translation>
            <numerusform>До %1, переходов: %n. Следующий: %2</numerusform>
            <numerusform>До %1, переходов: %n. Следующий: %2</numerusform>
            <numerusform>До %1, переходов: %n. Следующий: %2</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>mapview::SearchResultsModel</name>
    <message numerus="yes">
        <source>Найдено: %n</source>
        <translation>
            <numerusform>Найдено: %n</numerusform>
            <numerusform>Найдено: %n</numerusform>
            <numerusform>Найдено: %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>mapview::WorldMapWindow</name>
    <message numerus="yes">
        <source>Карт: %n</source>
        <translation>
            <numerusform>Карт: %n</numerusform>
            <numerusform>Карт: %n</numerusform>
            <numerusform>Карт: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Земель: %n</source>
        <translation>
            <numerusform>Земель: %n</numerusform>
            <numerusform>Земель: %n</numerusform>
            <numerusform>Земель: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Переходов от показанной карты: %n</source>
        <translation>
            <numerusform>Переходов от показанной карты: %n</numerusform>
            <numerusform>Переходов от показанной карты: %n</numerusform>
            <numerusform>Переходов от показанной карты: %n</numerusform>
        </translation>
    </message>
</context>
</TS>
