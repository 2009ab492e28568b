#pragma once

// Finding titles as a German reader expects: letter case and accents do not
// count, umlauts and ß also match their ASCII spellings ("maerchen" and
// "marchen" find "Märchen", "strasse" finds "Straße"), and every word of the
// query must begin a word of the title or of one of the entry's folder names
// ("fuchs lat" finds "Fuchs Fridolin und die Laterne"). Pure functions and an
// immutable index: safe on a worker thread.

#include "catalog/CatalogRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <vector>

namespace kestrava {

// The rule itself: whether every word of `query` begins a word of `title` or
// of one of `folderNames`. A query without words (empty, or only spaces and
// punctuation) matches nothing.
bool matchesSearch(const QString &query, const QString &title, const QStringList &folderNames);

// The words of a text as the rule compares them: lower case, accents dropped,
// ß as "ss", split at everything that is neither a letter nor a digit. The
// umlauts ä, ö and ü stay, since they match two spellings of a query.
QStringList searchWords(const QString &text);
// The words of a query: as searchWords, with ä, ö and ü written ae, oe and ue.
QStringList queryWords(const QString &query);
// Whether a word of queryWords begins a word of searchWords: letter by
// letter, where an umlaut of the text takes its letter with or without the
// "e" after it.
bool beginsWord(QStringView queryWord, QStringView textWord);

// Where the matching entries lie: for each section, in section order, the
// positions in that section's list of shelf items, ascending.
using SearchHits = PerSection<QList<qsizetype>>;

// The words of every shelf item (its title and the names of the folders on
// its paths), built once with the shelves, so that a query only compares
// words: each distinct word is compared once per query word.
class SearchIndex
{
public:
    SearchIndex() = default;
    explicit SearchIndex(const Shelves &shelves);

    // The items that matchesSearch accepts with the item's title and folder names.
    SearchHits find(const QString &query) const;

private:
    struct Item
    {
        quint32 first = 0; // into m_itemWords
        quint32 count = 0;
    };
    QStringList m_words;              // distinct, as searchWords gives them
    std::vector<quint32> m_itemWords; // the items' words, as positions in m_words
    PerSection<std::vector<Item>> m_items;
};

// Shelves with their search index, as the catalog's worker builds them.
struct IndexedShelves
{
    Shelves shelves;
    SearchIndex search;
};

IndexedShelves withSearchIndex(Shelves shelves);

} // namespace kestrava
