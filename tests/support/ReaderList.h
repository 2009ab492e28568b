#pragma once

// The reader's list of paragraphs as the screen tests read it: which paragraph
// stands at the top and the item of a paragraph. Header-only.

#include <QMetaObject>
#include <QQuickItem>
#include <QVariant>

#include <algorithm>

namespace testing {

// The paragraph at the top of the text and how much of it lies above the
// edge, as a share of its height.
struct TopParagraph
{
    int index = -1;
    double above = 0;
};

inline TopParagraph topParagraph(QQuickItem *list)
{
    TopParagraph top;
    const auto *content = list->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *item : content->childItems()) {
        const QVariant index = item->property("paragraphIndex");
        if (!index.isValid() || !item->isVisible() || item->height() <= 0)
            continue;
        const qreal y = item->mapToItem(list, QPointF(0, 0)).y();
        if (y + item->height() <= 0 || y >= list->height())
            continue;
        if (top.index < 0 || index.toInt() < top.index)
            top = {index.toInt(), std::max(0.0, -y / item->height())};
    }
    return top;
}

// The list's item of paragraph `index`, or none when it is not laid out.
inline QQuickItem *paragraphItem(QQuickItem *list, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

} // namespace testing
