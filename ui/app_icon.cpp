#include "ui/app_icon.h"

namespace mapview {

QIcon ApplicationIcon()
{
    QIcon icon;
    // The SVG first: the first file chooses the icon's engine, and only the
    // SVG engine, where it is installed, takes the SVG; the pixmap engine
    // passes over a file it cannot read and takes the PNGs.
    icon.addFile(QStringLiteral(":/icons/" MAPVIEWER_APP_ID ".svg"));
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace mapview
