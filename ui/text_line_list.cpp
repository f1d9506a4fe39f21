#include "ui/text_line_list.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QHash>
#include <QStyle>

#include <vector>

namespace mapview {

class TextLinesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setLines(const QStringList& lines)
    {
        beginResetModel();
        lines_ = lines; // shared, not copied
        endResetModel();
    }
    const QStringList& lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(lines_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
            role != Qt::DisplayRole)
            return {};
        return lines_.at(index.row());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }

private:
    QStringList lines_;
};

TextLineList::TextLineList(QWidget* parent) : QListView(parent), model_(new TextLinesModel(this))
{
    setModel(model_);
    setEditTriggers(NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit lineClicked(index.row());
    });
}

void TextLineList::setLines(const QStringList& lines)
{
    const QSignalBlocker quiet(this);
    setUniformItemSizes(false);
    model_->setLines(lines);
    sizeLinesAlikeWhenTheyFit();
}

const QStringList& TextLineList::lines() const
{
    return model_->lines();
}

QString TextLineList::line(int row) const
{
    return row >= 0 && row < count() ? lines().at(row) : QString();
}

int TextLineList::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TextLineList::setCurrentRow(int row)
{
    // The view scrolls to a new current line itself.
    selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

QRect TextLineList::lineRect(int row) const
{
    return visualRect(model_->index(row, 0));
}

// Laying a list out line by line shapes every text: about 100 ms at start-up
// for the 20,000 lines of a large game folder. When every line fits the list
// on one line, one size serves them all (the view widens each line to its
// width, so nothing is cut). A line that might not fit, that breaks, or that
// needs a fallback font of other metrics keeps each line at its own size, and
// the list scrolls sideways as it always did.
void TextLineList::sizeLinesAlikeWhenTheyFit()
{
    if (count() == 0)
        return;
    const QFontMetricsF metrics(font());
    const qreal margins = sizeHintForIndex(model_->index(0, 0)).width() - metrics.horizontalAdvance(lines().first());
    // Counted as if the vertical scroll bar showed: a list shown before its
    // first layout has no viewport size yet.
    const qreal room = width() - 2 * frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) -
        margins;
    // Advances of single characters summed: shaping whole lines is the cost
    // avoided. Kerning and rounding can make a line up to a fraction of a
    // pixel per character wider than the sum; a whole pixel each is allowed.
    constexpr qreal kSlackPerCharacter = 1;
    constexpr qreal kUnsuitable = -1;
    // Looked up once a character. Game texts are Latin and Cyrillic, which a
    // table holds; a hash lookup a character costs 20,000 lines milliseconds.
    constexpr char16_t kTabled = 0x0500;
    constexpr qreal kUnknown = -2;
    std::vector<qreal> tabled(kTabled, kUnknown);
    QHash<char16_t, qreal> others;
    const auto measure = [&](QChar c) {
        const bool suitable = c.isPrint() && c != QChar::LineSeparator && c != QChar::ParagraphSeparator &&
            !c.isSurrogate() && metrics.inFont(c);
        return suitable ? metrics.horizontalAdvance(c) : kUnsuitable;
    };
    const auto advance = [&](QChar c) {
        if (c.unicode() < kTabled) {
            qreal& known = tabled[c.unicode()];
            if (known == kUnknown)
                known = measure(c);
            return known;
        }
        const auto known = others.constFind(c.unicode());
        return known != others.cend() ? *known : *others.insert(c.unicode(), measure(c));
    };
    for (const QString& text : lines()) {
        qreal width = 0;
        for (QChar c : text) {
            const qreal a = advance(c);
            if (a == kUnsuitable)
                return;
            width += a + kSlackPerCharacter;
        }
        if (width > room)
            return;
    }
    setUniformItemSizes(true);
}

} // namespace mapview
