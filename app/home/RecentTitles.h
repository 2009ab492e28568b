#pragma once

#include "audio/ListeningKeeper.h"
#include "catalog/CatalogRecords.h"
#include "catalog/YouthCatalog.h"
#include "home/TitleCards.h"

#include <QDateTime>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace kestrava {

// The overview's row "Zuletzt gehört und gelesen": the stories with a place
// to carry on listening and the books with a reading position, the most
// recently kept first, at most six, as cards that open the album or the book.
// It reads the kept places from the data folder on a worker thread, and again
// when the catalog changes, when the keeper saves a place and on refresh().
// Files of titles that the catalog no longer holds, and damaged ones, are left out.
// The base by its full name: the QML type registrar finds it only so.
class RecentTitles : public kestrava::TitleCards
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrava::ListeningKeeper *keeper READ keeper WRITE setKeeper NOTIFY keeperChanged)

public:
    static constexpr int maximum = 6;

    // A title with a kept place, as its file tells.
    struct Kept
    {
        YouthSection section = YouthSection::stories;
        QString slug;
        QDateTime savedAt;
        // For a story: where to carry on.
        std::optional<ListeningPosition> place;
    };

    explicit RecentTitles(QObject *parent = nullptr);

    ListeningKeeper *keeper() const { return m_keeper; }
    void setKeeper(ListeningKeeper *keeper);
    // The folders of the kept places; those of the data folder unless set.
    void setFolders(QString listening, QString reading);

    // Reads the kept places again.
    Q_INVOKABLE void refresh();

    // The kept places in the two folders, the most recent first; damaged files are left out.
    static QList<Kept> scan(const QString &listeningFolder, const QString &readingFolder);
    // The titles of `kept` that the shelves hold, at most six.
    static QList<Title> titlesFrom(const QList<Kept> &kept, const Shelves &shelves);

signals:
    void keeperChanged();
    // A reading of the folders has ended and the titles are up to date.
    void updated();

protected:
    void shelvesChanged() override { refresh(); }

private:
    QCoro::Task<void> look();
    bool knowsFolders();

    QPointer<ListeningKeeper> m_keeper;
    QString m_listeningFolder;
    QString m_readingFolder;
    bool m_looking = false;
    bool m_lookAgain = false;
};

} // namespace kestrava
