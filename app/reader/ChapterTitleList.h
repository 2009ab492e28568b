#pragma once

#include "ebook/Chapter.h"

#include <QAbstractListModel>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

namespace kestrava {

// The titles of a book's chapters as the chapter bar's chooser lists them
// (displayedChapterTitle), each made when a row is read. The width that the
// longest needs is measured on the few titles with the most characters, so
// that a book of any number of chapters costs the chapter bar about what a
// book of a few hundred costs.
class ChapterTitleList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Gehört zum Zustand des Lesebildschirms.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    // How many of the longest titles are measured.
    static constexpr qsizetype measuredTitles = 200;

    using QAbstractListModel::QAbstractListModel;

    // The book's chapters (shared, not copied).
    void setChapters(const QList<Chapter> &chapters);
    // Every title, for a test.
    QStringList titles() const;

    // The advance of the widest of the longest titles in `font`.
    Q_INVOKABLE qreal widestAdvance(const QFont &font) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Chapter> m_chapters;
    // The indices of the (at most measuredTitles) titles with the most characters.
    QList<qsizetype> m_longest;
    mutable std::optional<std::pair<QFont, qreal>> m_measured;
};

} // namespace kestrava
