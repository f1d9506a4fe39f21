<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en_US">
<context>
    <name>CommandLine</name>
    <message>
        <source>unknown option %1 (Qt&apos;s options go with the window only)</source>
        <translation>неизвестный параметр %1 (параметры Qt — только для окна)</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 требует значения</translation>
    </message>
    <message>
        <source>%1 takes its two values after spaces</source>
        <translation>%1 принимает два значения через пробелы</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 указан дважды</translation>
    </message>
    <message>
        <source>--render needs a map number and an output file</source>
        <translation>--render требует номера карты и выходного файла</translation>
    </message>
    <message>
        <source>--route needs two map numbers</source>
        <translation>--route требует двух номеров карт</translation>
    </message>
    <message>
        <source>--land goes with --world-picture</source>
        <translation>--land даётся с --world-picture</translation>
    </message>
    <message>
        <source>--around and --radius go with --world-graph</source>
        <translation>--around и --radius даются с --world-graph</translation>
    </message>
    <message>
        <source>--lands goes with --world-graph</source>
        <translation>--lands даётся с --world-graph</translation>
    </message>
    <message>
        <source>--scale and --plain go with --render or --world-picture</source>
        <translation>--scale и --plain даются с --render или --world-picture</translation>
    </message>
    <message>
        <source>--no-items and --no-level-limits go with --route or --find --from</source>
        <translation>--no-items и --no-level-limits даются с --route или --find --from</translation>
    </message>
    <message>
        <source>--json goes with --route, --atlas, --find or --world-layout</source>
        <translation>--json даётся с --route, --atlas, --find или --world-layout</translation>
    </message>
    <message numerus="yes">
        <source>one folder at most, not %n</source>
        <translation>
            <numerusform>не больше одной папки, а указана %n</numerusform>
            <numerusform>не больше одной папки, а указаны %n</numerusform>
            <numerusform>не больше одной папки, а указано %n</numerusform>
        </translation>
    </message>
    <message>
        <source>no such folder: %1</source>
        <translation>нет такой папки: %1</translation>
    </message>
    <message>
        <source>not a folder: %1</source>
        <translation>не папка: %1</translation>
    </message>
    <message>
        <source>not a map number: %1</source>
        <translation>не номер карты: %1</translation>
    </message>
    <message>
        <source>not an output file: %1 (write ./%1 for a name that starts with -)</source>
        <translation>не выходной файл: %1 (имя, начинающееся с -, пишите как ./%1)</translation>
    </message>
    <message>
        <source>--scale takes 1 to 8, not %1</source>
        <translation>--scale принимает от 1 до 8, а не %1</translation>
    </message>
    <message>
        <source>--world-graph writes .dot, .svg or .png, not %1</source>
        <translation>--world-graph пишет .dot, .svg или .png, а не %1</translation>
    </message>
    <message>
        <source>--radius takes 1 to 5, not %1</source>
        <translation>--radius принимает от 1 до 5, а не %1</translation>
    </message>
    <message>
        <source>--scale takes 1, 1/2, 1/4 ... 1/64 with --world-picture, not %1</source>
        <translation>--scale с --world-picture принимает 1, 1/2, 1/4 ... 1/64, а не %1</translation>
    </message>
    <message>
        <source>the result could not be written to standard output</source>
        <translation>не удалось записать результат на стандартный вывод</translation>
    </message>
    <message>
        <source>reading maps %1/%2</source>
        <translation>чтение карт %1/%2</translation>
    </message>
    <message>
        <source>no map %1</source>
        <translation>нет карты %1</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 не принимает значения</translation>
    </message>
    <message>
        <source>unknown kind of search: %1 (monsters, exits or hidden)</source>
        <translation>неизвестный вид поиска: %1 (monsters, exits или hidden)</translation>
    </message>
    <message>
        <source>%1 does not go with --find %2</source>
        <translation>%1 не даётся с --find %2</translation>
    </message>
    <message>
        <source>%1 goes with --from</source>
        <translation>%1 даётся с --from</translation>
    </message>
    <message>
        <source>--%1 takes a whole number, not %2</source>
        <translation>--%1 принимает целое число, а не %2</translation>
    </message>
    <message>
        <source>not a monster kind: %1 (a number or other)</source>
        <translation>не вид монстра: %1 (число или other)</translation>
    </message>
    <message>
        <source>no such folder: &apos;%1&apos;</source>
        <translation>нет такой папки: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>nothing found</source>
        <translation>ничего не найдено</translation>
    </message>
    <message>
        <source>no maps in &apos;%1&apos; (give the map folder: mapviewer FOLDER ...)</source>
        <translation>нет карт в &apos;%1&apos; (укажите папку карт: mapviewer ПАПКА ...)</translation>
    </message>
    <message>
        <source>map %1 has no usable picture</source>
        <translation>у карты %1 нет пригодного изображения</translation>
    </message>
    <message>
        <source>scale %1 is not between 1 and %2</source>
        <translation>масштаб %1 не от 1 до %2</translation>
    </message>
    <message>
        <source>map %1 at scale %2 would be %3 x %4 pixels, too large to write</source>
        <translation>карта %1 в масштабе %2 заняла бы %3 x %4 точек, слишком много для записи</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удалось записать %1: %2</translation>
    </message>
    <message>
        <source>no route from map %1 to map %2</source>
        <translation>нет пути от карты %1 до карты %2</translation>
    </message>
    <message>
        <source>the output file must end in .dot, .svg or .png: &apos;%1&apos;</source>
        <translation>выходной файл должен оканчиваться на .dot, .svg или .png: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>cannot write &apos;%1&apos;: %2</source>
        <translation>не удалось записать &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>the maps could not be read</source>
        <translation>не удалось прочитать карты</translation>
    </message>
    <message>
        <source>map %1 lies in no land: the catalogue does not list it</source>
        <translation>карта %1 не лежит ни в одной земле: её нет в каталоге</translation>
    </message>
    <message>
        <source>no temporary folder for the thumbnails: %1</source>
        <translation>нет временной папки для миниатюр: %1</translation>
    </message>
    <message>
        <source>the graph could not be written to standard output</source>
        <translation>не удалось записать граф на стандартный вывод</translation>
    </message>
    <message>
        <source>no maps in %1</source>
        <translation>нет карт в %1</translation>
    </message>
    <message>
        <source>map %1 is not in the catalogue</source>
        <translation>карты %1 нет в каталоге</translation>
    </message>
    <message>
        <source>land %1 has no picture</source>
        <translation>у земли %1 нет изображения</translation>
    </message>
    <message>
        <source>land %1 at scale %2 would be %3 x %4 pixels, more than %5 a side</source>
        <translation>земля %1 в масштабе %2 заняла бы %3 x %4 точек, больше %5 на сторону</translation>
    </message>
    <message>
        <source>; --scale %1 fits</source>
        <translation>; подойдёт --scale %1</translation>
    </message>
    <message>
        <source>; no scale down to 1/64 fits</source>
        <translation>; не подходит ни один масштаб до 1/64</translation>
    </message>
    <message>
        <source>Usage: mapviewer [FOLDER]
       mapviewer [FOLDER] --render N OUT [--scale S] [--plain]
       mapviewer [FOLDER] --route FROM TO [--no-items] [--no-level-limits] [--json]
       mapviewer [FOLDER] --atlas [--json]
       mapviewer [FOLDER] --find monsters|exits|hidden [filters]
                 [--from N [--no-items] [--no-level-limits]] [--json]
       mapviewer [FOLDER] --world-graph OUT [--lands] [--around N] [--radius R]
       mapviewer [FOLDER] --world-layout [--json]
       mapviewer [FOLDER] --world-picture OUT [--land N] [--scale S] [--plain]
       mapviewer [FOLDER] --site OUT_DIR [--jobs N]

Shows the maps of a game&apos;s map folder in a window, or answers from them on
the command line without one.

FOLDER is the map folder; the items are read from tga/items beside it. Without
FOLDER, the first of these that holds maps: the current folder (the window
skips it), the folder the program was started from (where the symlink or copy
that was started lies, or where PATH found it), the folder the window opened
last. Without FOLDER, the command-line modes refuse a folder without maps.

  --render N OUT      write map N with its marks to the PNG file OUT
  --scale S           draw each map pixel as an S x S block, S from 1 to 8
                      (default 1)
  --plain             write the picture without marks
  --route FROM TO     print the way through the fewest exits from map FROM
                      to map TO
  --no-items          use only exits that need no item
  --no-level-limits   use only exits without a level restriction
  --atlas             print every map with its figures, tab-separated
  --find WHAT         print the monsters, exits or hidden objects of every
                      map, one a line: map, index in its file, x, y, the
                      record&apos;s figures, steps from --from
  --kind K[,K...]     monsters of these kinds; other: kinds without a figure
  --min-exp E, --max-exp E, --min-hp H, --max-hp H
                      monsters with experience or HP in range (inclusive)
  --guards            guards only
  --to M              exits to map M
  --item N            exits that need item N
  --passable          exits that need no item and have no level limit
  --max-level L       exits with a level limit up to L, or none
  --from N            nearest first, counting exits from map N (with
                      --no-items and --no-level-limits as for --route)
  --json              print the route, the atlas or the results as JSON
  --world-graph OUT   write the maps and the exits joining them, laid out, to
                      OUT: .dot, .svg or .png (- for DOT on standard output)
  --lands             a node per land (maps joined at their edges, as
                      --world-layout prints them) and an edge per pair of
                      lands joined by other exits
  --around N          only the maps within R exits of map N, either way; with
                      --lands, the lands within R joins of map N&apos;s land
  --radius R          R from 1 to 5 (default 2)
  --world-layout      print where each map lies in its land, the maps joined
                      at their edges by exits: land, map, x, y, width, height;
                      then the conflicting exits and overlapping maps
  --world-picture OUT write a land, every map at its place with its marks, to
                      the PNG file OUT; --scale S is 1, 1/2, 1/4 ... 1/64 here,
                      each pixel the mean of an S-wide square
  --land N            the land that holds map N (default: the largest)
  --site OUT_DIR      write the world as a static website (pages, data, map
                      pictures and zoomable tiles of every land) into OUT_DIR;
                      a second run redoes only what the game files changed
  --jobs N            draw with N threads (default: one per core)
  -h, --help          print this help
  -v, --version       print the version

Qt&apos;s own options (-style S, -platform P, -session ID and the like) go to the
window; the command-line modes refuse them.

Map numbers are whole numbers from -32768 to 32767, negative ones written as
they are (--render -3 dungeon.png). Exit status: 0 done, 1 no route or no
result, 2 bad arguments, a map the world does not know, or a failure.
</source>
        <translation>Запуск: mapviewer [ПАПКА]
        mapviewer [ПАПКА] --render N ФАЙЛ [--scale S] [--plain]
        mapviewer [ПАПКА] --route ОТКУДА КУДА [--no-items] [--no-level-limits]
                  [--json]
        mapviewer [ПАПКА] --atlas [--json]
        mapviewer [ПАПКА] --find monsters|exits|hidden [фильтры]
                  [--from N [--no-items] [--no-level-limits]] [--json]
        mapviewer [ПАПКА] --world-graph ФАЙЛ [--lands] [--around N] [--radius R]
        mapviewer [ПАПКА] --world-layout [--json]
        mapviewer [ПАПКА] --world-picture ФАЙЛ [--land N] [--scale S] [--plain]
        mapviewer [ПАПКА] --site ПАПКА_САЙТА [--jobs N]

Показывает карты из папки карт игры в окне или отвечает по ним в командной
строке без окна.

ПАПКА — папка карт; предметы читаются из tga/items рядом с ней. Без ПАПКИ —
первая из этих, где есть карты: текущая папка (окно её пропускает), папка,
из которой запущена программа (где лежит запущенная ссылка или копия или где
её нашёл PATH), папка, открытая в окне последней. Без ПАПКИ режимы командной
строки отказываются от папки без карт.

  --render N ФАЙЛ     записать карту N с метками в PNG-файл ФАЙЛ
  --scale S           рисовать каждую точку карты квадратом S x S, S от 1 до 8
                      (по умолчанию 1)
  --plain             записать изображение без меток
  --route ОТКУДА КУДА вывести путь через наименьшее число выходов от карты
                      ОТКУДА до карты КУДА
  --no-items          только выходы, которым не нужен предмет
  --no-level-limits   только выходы без ограничения по уровню
  --atlas             вывести все карты с их числами через табуляцию
  --find ЧТО          вывести монстров, выходы или спрятанные объекты всех
                      карт, по одному в строке: карта, номер в файле, x, y,
                      числа записи, шагов от --from
  --kind K[,K...]     монстры этих видов; other: виды без фигуры
  --min-exp E, --max-exp E, --min-hp H, --max-hp H
                      монстры с опытом или HP в пределах (включительно)
  --guards            только гварды
  --to M              выходы на карту M
  --item N            выходы, которым нужен предмет N
  --passable          выходы без предмета и без ограничения по уровню
  --max-level L       выходы с ограничением по уровню до L или без него
  --from N            сначала ближайшие, считая выходы от карты N (с
                      --no-items и --no-level-limits, как для --route)
  --json              вывести путь, атлас или найденное в JSON
  --world-graph ФАЙЛ  записать карты и соединяющие их выходы, разложенные, в
                      ФАЙЛ: .dot, .svg или .png (- для DOT на стандартный вывод)
  --lands             узел на каждую землю (карты, сомкнутые краями, как их
                      выводит --world-layout) и ребро на каждую пару земель,
                      соединённых другими выходами
  --around N          только карты в пределах R выходов от карты N в любую
                      сторону; с --lands — земли в пределах R соединений
                      от земли карты N
  --radius R          R от 1 до 5 (по умолчанию 2)
  --world-layout      вывести, где каждая карта лежит в своей земле (карты,
                      сомкнутые краями через выходы): земля, карта, x, y,
                      ширина, высота; затем спорные выходы и наложения карт
  --world-picture ФАЙЛ
                      записать землю, каждую карту на её месте с метками,
                      в PNG-файл ФАЙЛ; --scale S здесь 1, 1/2, 1/4 ... 1/64,
                      каждая точка — среднее квадрата со стороной S
  --land N            земля, где лежит карта N (по умолчанию самая большая)
  --site ПАПКА_САЙТА  записать мир как статический сайт (страницы, данные,
                      изображения карт и масштабируемые плитки каждой земли)
                      в ПАПКУ_САЙТА; второй запуск переделывает только то,
                      что изменилось в файлах игры
  --jobs N            рисовать в N потоков (по умолчанию по одному на ядро)
  -h, --help          вывести эту справку
  -v, --version       вывести версию

Собственные параметры Qt (-style S, -platform P, -session ID и подобные)
идут окну; режимы командной строки их не принимают.

Номера карт — целые числа от -32768 до 32767, отрицательные пишутся как есть
(--render -3 dungeon.png). Код выхода: 0 — готово, 1 — нет пути или ничего
не найдено, 2 — неверные аргументы, карта, которой нет в мире, или сбой.
</translation>
    </message>
    <message>
        <source>--render, --route, --atlas, --find, --world-graph, --world-layout, --world-picture and --site go one at a time</source>
        <translation>--render, --route, --atlas, --find, --world-graph, --world-layout, --world-picture и --site даются по одному</translation>
    </message>
    <message>
        <source>--jobs goes with --site</source>
        <translation>--jobs даётся вместе с --site</translation>
    </message>
    <message>
        <source>not an output folder: %1 (write ./%1 for a name that starts with -)</source>
        <translation>не папка для записи: %1 (пишите ./%1 для имени, начинающегося с -)</translation>
    </message>
    <message>
        <source>--jobs takes 1 to 256, not %1</source>
        <translation>--jobs принимает от 1 до 256, а не %1</translation>
    </message>
    <message>
        <source>drawing maps %1/%2 (map %3)</source>
        <translation>рисование карт %1/%2 (карта %3)</translation>
    </message>
    <message>
        <source>cannot make the folder %1</source>
        <translation>не удалось создать папку %1</translation>
    </message>
    <message>
        <source>cannot write to %1: %2</source>
        <translation>не удалось писать в %1: %2</translation>
    </message>
    <message>
        <source>cannot remove %1: %2</source>
        <translation>не удалось удалить %1: %2</translation>
    </message>
    <message>
        <source>cannot read the maps of &apos;%1&apos;</source>
        <translation>не удалось прочитать карты в &apos;%1&apos;</translation>
    </message>
    <message>
        <source>no maps in &apos;%1&apos;</source>
        <translation>нет карт в &apos;%1&apos;</translation>
    </message>
    <message>
        <source>cannot read %1 (Leaflet, from Debian&apos;s libjs-leaflet)</source>
        <translation>не удалось прочитать %1 (Leaflet из пакета Debian libjs-leaflet)</translation>
    </message>
    <message>
        <source>cannot write the site into &apos;%1&apos;</source>
        <translation>не удалось записать сайт в &apos;%1&apos;</translation>
    </message>
</context>
</TS>
