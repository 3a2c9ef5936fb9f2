/*
 * Paints the items of a drop-down list, both in the open list and in the closed box, through one
 * optional callback. The delegate and the combo box's paintEvent each let the style draw its part
 * first and then call the handler with a row and a rectangle. Without a handler both fall back to
 * the style's normal text drawing. The handler is looked up at each paint, so a new one takes
 * effect at the next repaint.
 */
#include "ui/Pickers.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

class TPickerItemDelegate : public QStyledItemDelegate {
public:
    // The picker is also the parent, so the delegate is freed with it and the raw pointer stays
    // valid.
    explicit TPickerItemDelegate(TPickerComboBox* picker) : QStyledItemDelegate(picker), m_picker(picker) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width still follows the content; only the height is fixed.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), TPickerComboBox::ItemHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : m_picker->style();
        if (!m_picker->drawItem()) {
            // Makes up for a text indent of the focus margin plus one pixel: with a margin of 3
            // the rectangle moves by -2, and the indent of 4 then ends at 2.
            item.rect.adjust(2 - style->pixelMetric(QStyle::PM_FocusFrameHMargin, &item, view) - 1, 0, 0, 0);
            style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);
            return;
        }
        // The toolkit's part: the selection and the focus frame; the item's
        // own picture is the handler's.
        item.text.clear();
        item.icon = QIcon();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, view);
        // The view uses the same painter for other rows, so the handler's pen, brush or clip must
        // not outlast its call.
        painter->save();
        m_picker->drawItem()(*painter, index.row(), option.rect);
        painter->restore();
    }

private:
    TPickerComboBox* m_picker;
};

} // namespace

TPickerComboBox::TPickerComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new TPickerItemDelegate(this));
}

void TPickerComboBox::paintEvent(QPaintEvent* event)
{
    if (!m_draw) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item the index is -1, which must not reach the handler.
    if (currentIndex() < 0)
        return;
    // The item is centred in this field: a height of 20 leaves 2 pixels above it.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The item as the list shows it, 16 pixels high, in the middle of the box.
    const QRect item(field.left(), field.top() + (field.height() - ItemHeight) / 2, field.width(), ItemHeight);
    painter.save();
    // The handler is not told about the disabled state, so fading is done for it here.
    if (!isEnabled())
        painter.setOpacity(0.35);
    m_draw(painter, currentIndex(), item);
    painter.restore();
}
