#pragma once

#include <QLabel>

namespace mapview {

// The map line under the canvas: a map title followed by its monster
// statistics. The statistics are what the player reads the line for, so when
// the line is too wide the title gives way and ends in "…"; text() and the
// tooltip keep the whole line for screen readers, copying and a look at the
// full title.
class MapLineLabel : public QLabel {
    Q_OBJECT
public:
    explicit MapLineLabel(const QString& text, QWidget* parent = nullptr);

    // Both as a loaded map has them, ready to show: no NUL filler.
    void setMapLine(const QString& title, const QString& statistics);
    // The line as painted at the label's present width and font.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString statistics_;
};

} // namespace mapview
