#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace mapview {

// Compact JSON (keys sorted, no spaces) that is safe inside a script element
// and in a page's markup: '<', '>', '&', U+2028 and U+2029 are written as
// \u escapes. Outside strings JSON holds none of them, so every occurrence
// is inside a string, where the escape means the same character.
QByteArray SiteJson(const QJsonObject& object);
QByteArray SiteJson(const QJsonArray& array);

// One data file: `mapviewerData("<key>", <json>);` and a line break.
QByteArray SiteDataFile(const QString& key, const QByteArray& json);

// Writes the same JSON as SiteJson straight into text, for the documents of
// thousands of records, where building QJsonObjects cost most of a run that
// changes nothing. The caller gives each object's keys in sorted order.
class SiteJsonWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The next member's name; the value follows.
    void key(const char* name);
    void value(qint64 number);
    void value(const QString& text);
    void null();
    void strings(const QStringList& texts);
    void rect(int x, int y, int width, int height);
    QByteArray take() { return std::move(out_); }

private:
    void open(char c);
    void close(char c);
    void separate();
    void string(QStringView text);

    QByteArray out_;
    QList<bool> first_; // per open container: nothing in it yet
    bool afterKey_ = false;
};

// A value put into a page's markup: & < > " ' as character references.
QString HtmlEscaped(const QString& text);

} // namespace mapview
