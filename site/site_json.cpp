/*
 * Makes JSON text that can stand inside a script as well as in a data file. SiteJson serializes a
 * Qt object or array and escapes the result in ScriptSafe; SiteJsonWriter appends to its buffer
 * directly and applies the same escapes in string(). The writer tracks only commas, so its caller
 * must pair every begin with an end and write a key before each value of an object.
 */
#include "site/site_json.h"

#include <QJsonDocument>

#include <charconv>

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
            // Skips two of the character's three bytes; the loop's own step passes the third.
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

// json goes in as it is, so it must already be escaped.
QByteArray SiteDataFile(const QString& key, const QByteArray& json)
{
    // The array lets QJsonDocument do the quoting; cutting off its brackets leaves the quoted key.
    const QByteArray quotedKey = SiteJson(QJsonArray{key}).sliced(1).chopped(1);
    return "mapviewerData(" + quotedKey + ", " + json + ");\n";
}

// Called before every key, value and opening bracket. In {"a":1,"b":2} the first key clears the
// container's flag, each value only uses up afterKey_, and the second key writes the comma.
void SiteJsonWriter::separate()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.isEmpty()) {
        if (!first_.last())
            out_ += ',';
        first_.last() = false;
    }
}

void SiteJsonWriter::open(char c)
{
    // Must come before the append, as the comma belongs to the outer container.
    separate();
    out_ += c;
    first_.append(true);
}

void SiteJsonWriter::close(char c)
{
    first_.removeLast();
    out_ += c;
}

void SiteJsonWriter::key(const char* name)
{
    // Names are the writer's own: plain ASCII that needs no escape.
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    afterKey_ = true;
}

void SiteJsonWriter::value(qint64 number)
{
    separate();
    // The longest qint64 takes 20 characters, so the conversion always fits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out_.append(digits, end - digits);
}

void SiteJsonWriter::value(const QString& text)
{
    separate();
    string(text);
}

void SiteJsonWriter::null()
{
    separate();
    out_ += "null";
}

void SiteJsonWriter::strings(const QStringList& texts)
{
    beginArray();
    for (const QString& text : texts)
        value(text);
    endArray();
}

void SiteJsonWriter::rect(int x, int y, int width, int height)
{
    beginArray();
    for (int v : {x, y, width, height})
        value(v);
    endArray();
}

void SiteJsonWriter::string(QStringView text)
{
    // The escapes QJsonDocument writes, and those ScriptSafe adds.
    static const char hex[] = "0123456789abcdef";
    out_ += '"';
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // As a signed char, bytes from 0x80 up would count as below 0x20.
        const auto c = uchar(utf8[i]);
        switch (c) {
        case '"':
            out_ += "\\\"";
            break;
        case '\\':
            out_ += "\\\\";
            break;
        case '\b':
            out_ += "\\b";
            break;
        case '\f':
            out_ += "\\f";
            break;
        case '\n':
            out_ += "\\n";
            break;
        case '\r':
            out_ += "\\r";
            break;
        case '\t':
            out_ += "\\t";
            break;
        case '<':
            out_ += "\\u003c";
            break;
        case '>':
            out_ += "\\u003e";
            break;
        case '&':
            out_ += "\\u0026";
            break;
        default:
            if (c < 0x20) {
                out_ += "\\u00";
                out_ += hex[c >> 4];
                out_ += hex[c & 0xf];
            } else if (c == 0xe2 && i + 2 < utf8.size() && uchar(utf8[i + 1]) == 0x80 &&
                       (uchar(utf8[i + 2]) == 0xa8 || uchar(utf8[i + 2]) == 0xa9)) {
                out_ += uchar(utf8[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out_ += char(c);
            }
        }
    }
    out_ += '"';
}

QString HtmlEscaped(const QString& text)
{
    QString out = text.toHtmlEscaped(); // & < > "
    // Done last, or the new ampersand would itself be escaped.
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

} // namespace mapview
