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
    <name>RouteStatus</name>
    <message>
        <source>Прекратить маршрут</source>
        <translation>Stop the route</translation>
    </message>
</context>
<context>
    <name>WorldTexts</name>
    <message>
        <source>Эльф</source>
        <translation>Elf</translation>
    </message>
    <message>
        <source>Человек</source>
        <translation>Human</translation>
    </message>
    <message>
        <source>Гном</source>
        <translation>Dwarf</translation>
    </message>
    <message>
        <source>Орк</source>
        <translation>Orc</translation>
    </message>
    <message>
        <source>Зомб</source>
        <translation>Zombie</translation>
    </message>
    <message>
        <source>Скелет Лучник</source>
        <translation>Skeleton archer</translation>
    </message>
    <message>
        <source>Мыш</source>
        <translation>Mouse</translation>
    </message>
    <message>
        <source>Троль</source>
        <translation>Troll</translation>
    </message>
    <message>
        <source>Мечник</source>
        <translation>Swordsman</translation>
    </message>
    <message>
        <source>Человек охранник</source>
        <translation>Human guard</translation>
    </message>
    <message>
        <source>Жук</source>
        <translation>Beetle</translation>
    </message>
    <message>
        <source>Биха</source>
        <translation>Bikha</translation>
    </message>
    <message>
        <source>Паладин</source>
        <translation>Paladin</translation>
    </message>
    <message>
        <source>Колобок</source>
        <translation>Kolobok</translation>
    </message>
    <message>
        <source>Женщина</source>
        <translation>Woman</translation>
    </message>
    <message>
        <source>Бог огня</source>
        <translation>Fire god</translation>
    </message>
    <message>
        <source>Немертвый</source>
        <translation>Undead</translation>
    </message>
    <message>
        <source>Элементаль огня</source>
        <translation>Fire elemental</translation>
    </message>
    <message>
        <source>Элементаль земли</source>
        <translation>Earth elemental</translation>
    </message>
    <message>
        <source>Размер: %1 × %2</source>
        <translation>Size: %1 × %2</translation>
    </message>
    <message>
        <source>Размер: —</source>
        <translation>Size: —</translation>
    </message>
    <message>
        <source>Монстры: %1, гварды: %2</source>
        <translation>Monsters: %1, guards: %2</translation>
    </message>
    <message>
        <source>Опыт: %1</source>
        <translation>Experience: %1</translation>
    </message>
    <message>
        <source>Сундуки: %1</source>
        <translation>Chests: %1</translation>
    </message>
    <message>
        <source>Выходы: %1</source>
        <translation>Exits: %1</translation>
    </message>
    <message>
        <source>Нет в каталоге</source>
        <translation>Not in the catalogue</translation>
    </message>
    <message>
        <source>Входы: %1</source>
        <translation>Entrances: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n карт</source>
        <translation>
            <numerusform>%n map</numerusform>
            <numerusform>%n maps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Карт: %n</source>
        <translation>
            <numerusform>Maps: %n</numerusform>
            <numerusform>Maps: %n</numerusform>
        </translation>
    </message>
    <message>
        <source>: выход у (%1, %2)</source>
        <translation>: exit at (%1, %2)</translation>
    </message>
    <message>
        <source>№ </source>
        <translation>No. </translation>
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
    <name>mapview::AtlasWindow</name>
    <message>
        <source>Атлас мира</source>
        <translation>World atlas</translation>
    </message>
    <message>
        <source>Название или номер карты</source>
        <translation>Map title or number</translation>
    </message>
    <message>
        <source>Прочитано карт: %v из %m</source>
        <translation>Maps read: %v of %m</translation>
    </message>
    <message>
        <source>Маршрут от карты в главном окне до выбранной:</source>
        <translation>Route from the main window&apos;s map to the chosen one:</translation>
    </message>
    <message>
        <source>без предметов</source>
        <translation>no items</translation>
    </message>
    <message>
        <source>без ограничений по уровню</source>
        <translation>no level limits</translation>
    </message>
    <message>
        <source>Вести сюда</source>
        <translation>Lead here</translation>
    </message>
    <message>
        <source>Карты ещё читаются; маршрут появится, когда будут прочитаны все.</source>
        <translation>Maps are still being read; the route appears once all are read.</translation>
    </message>
    <message>
        <source>В главном окне не открыта ни одна карта.</source>
        <translation>No map is open in the main window.</translation>
    </message>
    <message>
        <source>Выберите в таблице карту, куда идти.</source>
        <translation>Choose the map to go to in the table.</translation>
    </message>
    <message>
        <source>Эта карта уже открыта в главном окне.</source>
        <translation>This map is already open in the main window.</translation>
    </message>
    <message>
        <source>Маршрута нет с выбранными ограничениями.</source>
        <translation>No route with the chosen limits.</translation>
    </message>
    <message>
        <source>Маршрута нет.</source>
        <translation>No route.</translation>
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
    <message>
        <source>Прекратить маршрут</source>
        <translation>Stop the route</translation>
    </message>
</context>
<context>
    <name>mapview::MapSession</name>
    <message>
        <source>Маршрут ищется: карты ещё читаются…</source>
        <translation>Finding the route: maps are still being read…</translation>
    </message>
    <message numerus="yes">
        <source>До %1, переходов: %n. Следующий: %2</source>
        <translation>
            <numerusform>To %1, %n step. Next: %2</numerusform>
            <numerusform>To %1, %n steps. Next: %2</numerusform>
        </translation>
    </message>
    <message>
        <source>Маршрут пройден: %1.</source>
        <translation>Route done: %1.</translation>
    </message>
    <message>
        <source>Маршрут до %1 потерян: отсюда туда не пройти.</source>
        <translation>Route to %1 lost: no way there from here.</translation>
    </message>
</context>
<context>
    <name>mapview::RouteStatus</name>
    <message>
        <source>Прекратить</source>
        <translation>Stop</translation>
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
<context>
    <name>mapview::SearchWindow</name>
    <message>
        <source>от</source>
        <translation>from</translation>
    </message>
    <message>
        <source>до</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Вести сюда</source>
        <translation>Lead here</translation>
    </message>
    <message>
        <source>Поиск по миру</source>
        <translation>World search</translation>
    </message>
    <message>
        <source>Монстры</source>
        <translation>Monsters</translation>
    </message>
    <message>
        <source>Выходы</source>
        <translation>Exits</translation>
    </message>
    <message>
        <source>Спрятанные объекты</source>
        <translation>Hidden objects</translation>
    </message>
    <message>
        <source>без предметов</source>
        <translation>no items</translation>
    </message>
    <message>
        <source>без ограничений по уровню</source>
        <translation>no level limits</translation>
    </message>
    <message>
        <source>Что искать:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>Шаги от карты в главном окне:</source>
        <translation>Steps from the main window&apos;s map:</translation>
    </message>
    <message>
        <source>Прочитано карт: %v из %m</source>
        <translation>Maps read: %v of %m</translation>
    </message>
    <message>
        <source>другие</source>
        <translation>others</translation>
    </message>
    <message>
        <source>Ни один не отмечен: монстры всех видов</source>
        <translation>None ticked: monsters of every kind</translation>
    </message>
    <message>
        <source>только гварды</source>
        <translation>guards only</translation>
    </message>
    <message>
        <source>Опыт</source>
        <translation>Experience</translation>
    </message>
    <message>
        <source>номер карты; пусто: любая</source>
        <translation>map number; empty: any</translation>
    </message>
    <message>
        <source>номер или часть названия; пусто: любой</source>
        <translation>number or part of the name; empty: any</translation>
    </message>
    <message>
        <source>проходимые</source>
        <translation>passable</translation>
    </message>
    <message>
        <source>Без предмета и без ограничения по уровню</source>
        <translation>No item and no level limit</translation>
    </message>
    <message>
        <source>Выходы без ограничения тоже</source>
        <translation>Exits without a limit too</translation>
    </message>
    <message>
        <source>Ведёт на карту</source>
        <translation>Leads to map</translation>
    </message>
    <message>
        <source>Нужен предмет</source>
        <translation>Needs item</translation>
    </message>
    <message>
        <source>Уровень до</source>
        <translation>Level up to</translation>
    </message>
    <message>
        <source>Карты ещё читаются…</source>
        <translation>Maps are still being read…</translation>
    </message>
</context>
<context>
    <name>mapview::SessionWindows</name>
    <message>
        <source>Вся карта</source>
        <translation>Whole map</translation>
    </message>
    <message>
        <source>Атлас мира</source>
        <translation>World atlas</translation>
    </message>
    <message>
        <source>Поиск по миру</source>
        <translation>World search</translation>
    </message>
    <message>
        <source>Карта мира</source>
        <translation>World map</translation>
    </message>
    <message>
        <source>Назад</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Вперёд</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Открыть папку…</source>
        <translation>Open folder…</translation>
    </message>
    <message>
        <source>Открыть папку с картами</source>
        <translation>Open a folder with maps</translation>
    </message>
    <message>
        <source>Недавние папки</source>
        <translation>Recent folders</translation>
    </message>
    <message>
        <source>Нет недавних папок</source>
        <translation>No recent folders</translation>
    </message>
</context>
<context>
    <name>mapview::TerrainView</name>
    <message>
        <source>Читаются карты мира: %1 из %2</source>
        <translation>Reading the world&apos;s maps: %1 of %2</translation>
    </message>
    <message>
        <source>Читаются карты мира…</source>
        <translation>Reading the world&apos;s maps…</translation>
    </message>
    <message>
        <source>Раскладываются земли…</source>
        <translation>Laying out the lands…</translation>
    </message>
    <message>
        <source>Нет ни одной карты</source>
        <translation>No maps</translation>
    </message>
    <message>
        <source>У карты %1 нет картинки</source>
        <translation>Map %1 has no picture</translation>
    </message>
    <message>
        <source>Нужен предмет № %1</source>
        <translation>Needs item No. %1</translation>
    </message>
    <message>
        <source>Нужен предмет: %1</source>
        <translation>Needs item: %1</translation>
    </message>
</context>
<context>
    <name>mapview::WholeMapWindow</name>
    <message>
        <source>Вся карта</source>
        <translation>Whole map</translation>
    </message>
    <message>
        <source>Крупнее</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Мельче</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>%1 — вся карта</source>
        <translation>%1 — whole map</translation>
    </message>
</context>
<context>
    <name>mapview::WorldMapWindow</name>
    <message>
        <source>Карта мира</source>
        <translation>World map</translation>
    </message>
    <message>
        <source>Соседи</source>
        <translation>Neighbours</translation>
    </message>
    <message>
        <source>Весь мир</source>
        <translation>Whole world</translation>
    </message>
    <message>
        <source>Земли</source>
        <translation>Lands</translation>
    </message>
    <message>
        <source>Местность</source>
        <translation>Terrain</translation>
    </message>
    <message>
        <source>на </source>
        <translation>within </translation>
    </message>
    <message>
        <source> перех.</source>
        <translation> steps</translation>
    </message>
    <message>
        <source>без предметов</source>
        <translation>no items</translation>
    </message>
    <message>
        <source>без ограничений по уровню</source>
        <translation>no level limits</translation>
    </message>
    <message>
        <source>Название или номер карты, затем Enter</source>
        <translation>Map title or number, then Enter</translation>
    </message>
    <message>
        <source>Вести сюда</source>
        <translation>Lead here</translation>
    </message>
    <message>
        <source>Читаются карты мира…</source>
        <translation>Reading the world&apos;s maps…</translation>
    </message>
    <message>
        <source>Карты %1 нет на карте мира.</source>
        <translation>Map %1 is not on the world map.</translation>
    </message>
    <message>
        <source>В главном окне не показана карта.</source>
        <translation>The main window shows no map.</translation>
    </message>
    <message>
        <source>Раскладываются земли…</source>
        <translation>Laying out the lands…</translation>
    </message>
    <message>
        <source>Раскладывается весь мир…</source>
        <translation>Laying out the whole world…</translation>
    </message>
    <message>
        <source>Весь мир разложен за %1 с. (сохранённая раскладка)</source>
        <translation>Whole world laid out in %1 s (saved layout)</translation>
    </message>
    <message>
        <source>Весь мир разложен за %1 с.</source>
        <translation>Whole world laid out in %1 s</translation>
    </message>
    <message>
        <source>Граф не разложен: %1</source>
        <translation>Graph not laid out: %1</translation>
    </message>
    <message numerus="yes">
        <source>Карт: %n</source>
        <translation>
            <numerusform>Maps: %n</numerusform>
            <numerusform>Maps: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Земель: %n</source>
        <translation>
            <numerusform>Lands: %n</numerusform>
            <numerusform>Lands: %n</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Переходов от показанной карты: %n</source>
        <translation>
            <numerusform>%n step from the shown map</numerusform>
            <numerusform>%n steps from the shown map</numerusform>
        </translation>
    </message>
    <message>
        <source>Пути от показанной карты нет</source>
        <translation>No way from the shown map</translation>
    </message>
    <message>
        <source>Карта «%1» не найдена.</source>
        <translation>Map “%1” not found.</translation>
    </message>
</context>
</TS>
