#pragma once

#include <QString>

namespace mapview {

class Form1;

// Gives the main window its atlas: made on the first Ctrl+F, brought to the
// front on the next ones, following the map the main window shows and closed
// with it. Nothing is read before the first Ctrl+F.
void InstallAtlas(Form1& form, const QString& dataFolder);

} // namespace mapview
