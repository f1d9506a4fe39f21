#include "site/site_json.h"

#include <QJsonDocument>

namespace mapview {

namespace {

QByteArray ScriptSafe(const QByteArray& json)
{
    QByteArray out;
    out.reserve(json.size() + json.size() / 16);
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<') {
            out += "\\u003c";
        } else if (c == '>') {
            out += "\\u003e";
        } else if (c == '&') {
            out += "\\u0026";
        } else if (c == '\xe2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                   (json[i + 2] == '\xa8' || json[i + 2] == '\xa9')) {
            // U+2028 and U+2029 end a line in older script parsers.
            out += json[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QByteArray SiteJson(const QJsonObject& object)
{
    return ScriptSafe(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray SiteJson(const QJsonArray& array)
{
    return ScriptSafe(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QByteArray SiteDataFile(const QString& key, const QByteArray& json)
{
    const QByteArray quotedKey = SiteJson(QJsonArray{key}).sliced(1).chopped(1);
    return "mapviewerData(" + quotedKey + ", " + json + ");\n";
}

QString HtmlEscaped(const QString& text)
{
    QString out = text.toHtmlEscaped(); // & < > "
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

} // namespace mapview
