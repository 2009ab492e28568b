#pragma once

// Finding items in a window's visual item tree, for tests and benchmarks
// that drive the screens.

#include <QList>
#include <QQuickItem>
#include <QString>

#include <functional>

namespace testing {

// Depth-first search through the visual item tree.
inline QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &matches)
{
    if (root == nullptr)
        return nullptr;
    if (matches(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, matches))
            return found;
    }
    return nullptr;
}

inline QList<QQuickItem *> findItems(QQuickItem *root, const std::function<bool(QQuickItem *)> &matches)
{
    QList<QQuickItem *> found;
    if (root == nullptr)
        return found;
    if (matches(root))
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found.append(findItems(child, matches));
    return found;
}

inline QQuickItem *findByName(QQuickItem *root, const QString &objectName)
{
    return findItem(root, [&objectName](QQuickItem *item) { return item->objectName() == objectName; });
}

} // namespace testing
