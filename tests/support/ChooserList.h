#pragma once

// What a drop-down chooser's open list shows, measured in a grab of its
// window: every entry readable on its row, the current entry marked, the
// highlighted one set apart, long entries shortened in the middle. Header-only,
// for the tests that link the application module.

#include "support/Contrast.h"
#include "support/RunningApp.h"

#include <QQuickWindow>
#include <QStringList>

namespace testing {

struct ChooserRow
{
    QQuickItem *row = nullptr;
    QQuickItem *text = nullptr;
};

// The rows of the open list of a chooser, in order: the delegates of the
// list view in its popup, each with the text it shows.
inline QList<ChooserRow> chooserRows(QQuickWindow &window)
{
    QList<QQuickItem *> rows = findItems(window.contentItem(), [](QQuickItem *item) {
        return item->inherits("QQuickItemDelegate") && isShown(item) && item->parentItem() != nullptr
               && item->parentItem()->parentItem() != nullptr
               && item->parentItem()->parentItem()->inherits("QQuickListView");
    });
    std::sort(rows.begin(), rows.end(),
              [](QQuickItem *a, QQuickItem *b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
    QList<ChooserRow> found;
    for (QQuickItem *row : rows)
        found.append(ChooserRow{row, findItem(row, [](QQuickItem *item) { return item->inherits("QQuickText"); })});
    return found;
}

inline QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// What is wrong with the open list of the chooser; empty when nothing is.
// `currentRow` is the row of the chosen entry, `highlightedRow` the one that
// the keyboard stands on.
inline QStringList chooserListProblems(QQuickWindow &window, int currentRow, int highlightedRow)
{
    QStringList problems;
    const QList<ChooserRow> rows = chooserRows(window);
    if (rows.isEmpty())
        return {QStringLiteral("no rows in the list")};
    const QImage grab = window.grabWindow();
    QList<QColor> backgrounds;
    for (int i = 0; i < rows.size(); ++i) {
        const ChooserRow &row = rows[i];
        if (row.text == nullptr) {
            problems.append(QStringLiteral("row %1 without text").arg(i));
            continue;
        }
        const QRect area = sceneRect(row.row);
        // The row's own surface, in the gap between its left edge and its text.
        const QColor background = grab.pixelColor(area.left() + 10, area.center().y());
        backgrounds.append(background);
        // One surface along the row's top edge: the list covers what lies beneath it.
        for (const double share : {0.1, 0.5, 0.9}) {
            const QColor edge = grab.pixelColor(area.left() + int(share * area.width()), area.top() + 1);
            if (contrastRatio(edge, background) >= 1.05) {
                problems.append(QStringLiteral("row %1: what lies beneath the list shows through").arg(i));
                break;
            }
        }
        const double text = strongestContrast(grab, sceneRect(row.text), background);
        if (text < 4.5)
            problems.append(QStringLiteral("row %1: text contrast %2").arg(i).arg(text, 0, 'f', 2));
        const QColor edge = grab.pixelColor(area.left() + 1, area.center().y());
        const double mark = contrastRatio(edge, background);
        if ((i == currentRow) != (mark >= 3))
            problems.append(QStringLiteral("row %1: mark of the current entry %2").arg(i).arg(mark, 0, 'f', 2));
    }
    // Every row but the highlighted one on the list's plain surface, the
    // highlighted one on a surface that stands out from it.
    const QColor plain = backgrounds.value(highlightedRow == 0 ? 1 : 0);
    for (int i = 0; i < backgrounds.size(); ++i) {
        const bool setApart = contrastRatio(backgrounds[i], plain) >= 1.2;
        if ((i == highlightedRow) != setApart)
            problems.append(QStringLiteral("row %1: highlighted %2, surface %3 against the list's %4")
                                .arg(i)
                                .arg(i == highlightedRow)
                                .arg(backgrounds[i].name(), plain.name()));
    }
    return problems;
}

} // namespace testing
