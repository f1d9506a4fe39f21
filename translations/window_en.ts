<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru_RU">
<context>
    <name>HoverTexts</name>
    <message>
        <source>X,Y %1,%2</source>
        <translation>X,Y %1,%2</translation>
    </message>
    <message>
        <source>HP %1</source>
        <translation>HP %1</translation>
    </message>
    <message>
        <source>Атака %1</source>
        <translation>Attack %1</translation>
    </message>
    <message>
        <source>Защита %1</source>
        <translation>Defence %1</translation>
    </message>
    <message>
        <source>Резист %1</source>
        <translation>Resist %1</translation>
    </message>
    <message>
        <source>Дальность атаки %1</source>
        <translation>Attack range %1</translation>
    </message>
    <message>
        <source>Опыт %1</source>
        <translation>Experience %1</translation>
    </message>
    <message>
        <source>RAR Item %1</source>
        <translation>RAR Item %1</translation>
    </message>
    <message>
        <source>Гвард %1</source>
        <translation>Guard %1</translation>
    </message>
    <message>
        <source>Вход на локацию № %1</source>
        <translation>Exit to map № %1</translation>
    </message>
    <message>
        <source>Ограничение по уровню!!! &lt;%1lvl</source>
        <translation>Level limit!!! &lt;%1lvl</translation>
    </message>
    <message>
        <source>По уровню нет ограничений</source>
        <translation>No level limit</translation>
    </message>
    <message>
        <source>, Мобов %1, Обший опыт %2</source>
        <translation>, Mobs %1, Total exp %2</translation>
    </message>
</context>
<context>
    <name>MapExport</name>
    <message>
        <source>У карты %1 нет изображения, которое можно сохранить.</source>
        <translation>Map %1 has no picture that could be saved.</translation>
    </message>
    <message>
        <source>Масштаб %1 не от 1 до %2.</source>
        <translation>Scale %1 is not from 1 to %2.</translation>
    </message>
    <message>
        <source>Карта %1 в масштабе %2 заняла бы %3 × %4 точек: слишком большое изображение.</source>
        <translation>Map %1 at scale %2 would take %3 × %4 pixels: too large a picture.</translation>
    </message>
    <message>
        <source>под этим именем уже есть папка</source>
        <translation>a folder already has this name</translation>
    </message>
    <message>
        <source>такой папки нет</source>
        <translation>no such folder</translation>
    </message>
    <message>
        <source>нет права записи в папку</source>
        <translation>no permission to write into the folder</translation>
    </message>
    <message>
        <source>ошибка записи</source>
        <translation>write error</translation>
    </message>
    <message>
        <source>Не удалось сохранить %1: %2.</source>
        <translation>Could not save %1: %2.</translation>
    </message>
</context>
<context>
    <name>mapview::AtlasTableModel</name>
    <message>
        <source>Записей в файле: %1</source>
        <translation>Records in the file: %1</translation>
    </message>
    <message>
        <source>Сколько выходов других карт ведёт сюда</source>
        <translation>How many exits of other maps lead here</translation>
    </message>
    <message>
        <source>№</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Монстры</source>
        <translation>Monsters</translation>
    </message>
    <message>
        <source>Опыт</source>
        <translation>Experience</translation>
    </message>
    <message>
        <source>Гварды</source>
        <translation>Guards</translation>
    </message>
    <message>
        <source>Сундуки</source>
        <translation>Chests</translation>
    </message>
    <message>
        <source>Выходы</source>
        <translation>Exits</translation>
    </message>
    <message>
        <source>Входы</source>
        <translation>Entrances</translation>
    </message>
</context>
<context>
    <name>mapview::Form1</name>
    <message>
        <source>Просмотрщик карт — карты, монстры и порталы игрового мира</source>
        <translation>Map viewer — maps, monsters and portals of the game world</translation>
    </message>
    <message>
        <source>Всего монстров:</source>
        <translation>Monsters in all:</translation>
    </message>
    <message>
        <source>Вход\Выход (Щелкая на нем вы автоматически перемеаетесь на карту)</source>
        <translation>Entrance\Exit (click it to go to its map at once)</translation>
    </message>
    <message>
        <source>Красной широкой окружностью показано место появления</source>
        <translation>A wide red circle shows the place of arrival</translation>
    </message>
    <message>
        <source>Мобы(зомбы,троли и тд) не показываются на многих картах т.к. администрация игры не кидает с патчами файлы в которых описаны все мобы</source>
        <translation>Mobs (zombies, trolls and so on) are not shown on many maps, as the game&apos;s patches do not bring the files that describe all mobs</translation>
    </message>
    <message>
        <source>Узкой окружностью отмечаются спрятанные обьекты,сундуки.</source>
        <translation>A narrow circle marks hidden objects, chests.</translation>
    </message>
    <message>
        <source>Мобы гварды обведены красным кружком</source>
        <translation>Guard mobs are ringed in red</translation>
    </message>
    <message>
        <source>Label25</source>
        <translation>Label25</translation>
    </message>
    <message>
        <source>Check1</source>
        <translation>Check1</translation>
    </message>
    <message>
        <source>Итемс необходимый для прохода  в портал</source>
        <translation>Item needed to pass the portal</translation>
    </message>
    <message>
        <source>В папке нет карт. Откройте папку с картами: Ctrl+O</source>
        <translation>No maps in this folder. Open a folder with maps: Ctrl+O</translation>
    </message>
    <message>
        <source>Сохранить карту как PNG…</source>
        <translation>Save map as PNG…</translation>
    </message>
</context>
<context>
    <name>mapview::SearchResultsModel</name>
    <message>
        <source>Карта</source>
        <translation>Map</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>HP</source>
        <translation>HP</translation>
    </message>
    <message>
        <source>Атака</source>
        <translation>Attack</translation>
    </message>
    <message>
        <source>Защита</source>
        <translation>Defence</translation>
    </message>
    <message>
        <source>Резист</source>
        <translation>Resist</translation>
    </message>
    <message>
        <source>Дальность</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>Опыт</source>
        <translation>Experience</translation>
    </message>
    <message>
        <source>Гвард</source>
        <translation>Guard</translation>
    </message>
    <message>
        <source>Куда</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Предмет</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>Уровень</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Шагов</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>Сколько выходов от показанной карты; «—»: туда не дойти</source>
        <translation>How many exits from the shown map; “—”: out of reach</translation>
    </message>
    <message numerus="yes">
        <source>Найдено: %n</source>
        <translation>
            <numerusform>%n result</numerusform>
            <numerusform>%n results</numerusform>
        </translation>
    </message>
</context>
</TS>
