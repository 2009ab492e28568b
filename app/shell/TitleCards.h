#pragma once

#include "catalog/CatalogRecords.h"
#include "catalog/Sections.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// A row of title cards on the overview ("Zuletzt gehört und gelesen",
// "Offline verfügbar"): each an entry of a section, with what a screen reader
// hears after its title. The rows say which titles they show; this model
// gives them to the cards.
class TitleCards : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TitleRole = Qt::UserRole + 1, ImageRole, ColorRole, EntryRole, SectionRole, DescriptionRole };

    struct Title
    {
        CatalogEntry entry;
        YouthSection section = YouthSection::stories;
        // What the card says to a screen reader after the title.
        QString description;

        bool operator==(const Title &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return static_cast<int>(m_titles.size()); }
    const QList<Title> &titles() const { return m_titles; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

protected:
    // Shows `titles`; the same titles keep their cards, and with them the keyboard focus.
    void show(QList<Title> titles);

private:
    QList<Title> m_titles;
};

} // namespace kestrava
