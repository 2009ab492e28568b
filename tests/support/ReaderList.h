#pragma once

// The reader's list of paragraphs as the screen tests read it: which paragraph
// stands at the top and the item of a paragraph; and a book's chapters handed
// to the reader at once. Header-only.

#include <QFuture>
#include <QMetaObject>
#include <QQuickItem>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace testing {

// A future that holds the value already (the reader's chapter loader of a test).
template<typename T>
QFuture<T> readyFuture(T value)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    return QtFuture::makeReadyValueFuture(std::move(value));
#else
    return QtFuture::makeReadyFuture(std::move(value));
#endif
}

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
