#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace mapview {

// Compact JSON (keys sorted, no spaces) that is safe inside a script element
// and in a page's markup: '<', '>', '&', U+2028 and U+2029 are written as
// \u escapes. Outside strings JSON holds none of them, so every occurrence
// is inside a string, where the escape means the same character.
QByteArray SiteJson(const QJsonObject& object);
QByteArray SiteJson(const QJsonArray& array);

// One data file: `mapviewerData("<key>", <json>);` and a line break.
QByteArray SiteDataFile(const QString& key, const QByteArray& json);

// A value put into a page's markup: & < > " ' as character references.
QString HtmlEscaped(const QString& text);

} // namespace mapview
