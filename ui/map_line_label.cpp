/*
 * Paints a title and its statistics as one line, shortening only the title. The full line goes to
 * QLabel, while each paint works out the shortened one afresh, so a new width or font needs no
 * extra handling.
 */
#include "ui/map_line_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace mapview {

MapLineLabel::MapLineLabel(const QString& text, QWidget* parent) : QLabel(text, parent), title_(text)
{
    setTextFormat(Qt::PlainText);
}

void MapLineLabel::setMapLine(const QString& title, const QString& statistics)
{
    // Kept apart because the joined text no longer tells where the title ends.
    title_ = title;
    statistics_ = statistics;
    const QString line = title_ + statistics_;
    setText(line);
    setToolTip(line.isEmpty() ? QString() : Qt::convertFromPlainText(line, Qt::WhiteSpaceNormal));
}

QString MapLineLabel::shownText() const
{
    // A title byte may decode to a line break or a tab; the line stays one line.
    QString title = title_;
    for (QChar& c : title) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    const QFontMetrics metrics = fontMetrics();
    // In 300 px, statistics of 120 px leave 180 for the title; statistics of 320 px give -20,
    // which is raised to 0.
    const int room = contentsRect().width() - metrics.horizontalAdvance(statistics_);
    return metrics.elidedText(title, Qt::ElideRight, std::max(room, 0)) + statistics_;
}

void MapLineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace mapview
