#pragma once

#include <QListView>
#include <QStringList>

namespace mapview {

class TextLinesModel;

// A list of plain text lines, one row each, shown from the caller's string
// list as it is. A list widget makes an item (several allocations) for each
// line; a game folder has thousands of maps, and the two lists of the main
// window are filled at every start-up and after every change to the folder.
class TextLineList : public QListView {
    Q_OBJECT
public:
    explicit TextLineList(QWidget* parent = nullptr);

    // Replaces the lines; no current line afterwards, and no signal.
    void setLines(const QStringList& lines);
    const QStringList& lines() const;
    int count() const { return int(lines().size()); }
    // Empty outside the list.
    QString line(int row) const;

    // -1 without one.
    int currentRow() const;
    // Makes the line current and selected, and shows it; -1 clears both.
    void setCurrentRow(int row);
    QRect lineRect(int row) const;

signals:
    void currentRowChanged(int row);
    // A click released on the line it was pressed on.
    void lineClicked(int row);

private:
    void sizeLinesAlikeWhenTheyFit();

    TextLinesModel* model_ = nullptr;
};

} // namespace mapview
