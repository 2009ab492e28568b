/*
 * Splits titles, folder names and queries into folded words and decides whether each query word
 * begins some text word. Texts keep their umlauts while queries spell them out, so the two sides
 * are folded differently and beginsWord is not symmetric: the query word comes first.
 * matchesSearch applies the rule to one title, and SearchIndex applies it to whole shelves. The
 * index numbers the distinct words when it is built, and find then compares a query with each
 * distinct word instead of each occurrence.
 */
#include "catalog/TitleSearch.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>

namespace kestrava {

namespace {

enum class Umlauts { keep, spellOut };

// The letter that an umlaut of a folded word stands on; 0 for every other character.
char16_t umlautBase(char16_t c)
{
    switch (c) {
    case u'ä': return u'a';
    case u'ö': return u'o';
    case u'ü': return u'u';
    default: return 0;
    }
}

// Letters that do not decompose into a base letter and a mark.
const char *spelledOut(char32_t c)
{
    switch (c) {
    case U'æ': return "ae";
    case U'œ': return "oe";
    case U'ø': return "o";
    case U'ł': return "l";
    case U'đ': return "d";
    case U'ð': return "d";
    case U'þ': return "th";
    case U'ı': return "i";
    default: return nullptr;
    }
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
           || category == QChar::Mark_Enclosing;
}

// Lowers the letter again, because decomposition can yield a capital that the lowering of the
// whole text did not see: the modifier letter "ᴬ" becomes "A" and then "a".
void appendCodePoint(QString &word, char32_t c)
{
    const char32_t lower = QChar::toLower(c);
    word.append(QStringView(QChar::fromUcs4(lower)));
}

// Folds code point by code point; the order of the tests matters. Umlauts must be recognised
// before the general decomposition, which would reduce "ä" to a plain "a". "Größe" gives "grösse"
// with keep and "groesse" with spellOut.
QStringList foldedWords(const QString &text, Umlauts umlauts)
{
    // Composed first, so that an "a" with a combining diaeresis is an "ä".
    const QString lower = text.normalized(QString::NormalizationForm_C).toLower();
    QStringList words;
    QString word;
    const auto endWord = [&words, &word] {
        // The exchange leaves word empty for the next one, and the test keeps runs of separators
        // from producing empty words.
        if (!word.isEmpty())
            words.append(std::exchange(word, QString()));
    };
    for (const char32_t c : lower.toUcs4()) {
        if (c < 0x80) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                word.append(QChar(char16_t(c)));
            else
                endWord();
            continue;
        }
        if (c == U'ß') {
            word.append(QLatin1StringView("ss"));
            continue;
        }
        // The range test comes before the cast, which would otherwise cut U+100E4 down to 0x00E4
        // and take it for "ä".
        if (const char16_t base = c <= 0xFFFF ? umlautBase(char16_t(c)) : 0) {
            if (umlauts == Umlauts::keep) {
                word.append(QChar(char16_t(c)));
            } else {
                word.append(QChar(base));
                word.append(u'e');
            }
            continue;
        }
        if (const char *spelled = spelledOut(c)) {
            word.append(QLatin1StringView(spelled));
            continue;
        }
        // Must come before the letter test: a mark is no letter, so it would split the word in
        // two.
        if (isMark(c))
            continue; // a mark that did not compose belongs to its letter
        if (!QChar::isLetterOrNumber(c)) {
            endWord();
            continue;
        }
        // Accents go: the letter decomposed, its marks dropped ("é" is "e",
        // compatibility forms such as "ﬁ" or "²" become "fi" and "2").
        const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
        // One character can end a word in its middle: "½" decomposes to "1", a fraction slash and
        // "2", so "3½" gives the words "31" and "2".
        for (const char32_t part : decomposed.toUcs4()) {
            if (isMark(part))
                continue;
            if (QChar::isLetterOrNumber(part))
                appendCodePoint(word, part);
            else
                endWord();
        }
    }
    endWord();
    return words;
}

} // namespace

QStringList searchWords(const QString &text)
{
    return foldedWords(text, Umlauts::keep);
}

QStringList queryWords(const QString &query)
{
    return foldedWords(query, Umlauts::spellOut);
}

// Walks through the text word once while keeping every query position that may have been reached.
// Query "maer" against "märchen": after "m" the place is 1; "ä" leads to 2 (as "a") and to 3 (as
// "ae"); "r" fits only at 3 and reaches the length, 4, so the answer is true. An empty query word
// begins every word.
bool beginsWord(QStringView queryWord, QStringView textWord)
{
    const qsizetype length = queryWord.size();
    if (length == 0)
        return true;
    // The places in the query word that the text read so far can have
    // reached: an umlaut of the text may take one letter of the query or two.
    QVarLengthArray<qsizetype, 8> reached{0};
    QVarLengthArray<qsizetype, 8> next;
    for (const QChar letter : textWord) {
        next.clear();
        bool complete = false;
        // Reaching the end of the query word is a match, whatever text follows; such a place is
        // not stored, so queryWord[place] stays within bounds.
        const auto reach = [&next, &complete, length](qsizetype place) {
            if (place == length)
                complete = true;
            else if (!next.contains(place))
                next.append(place);
        };
        const char16_t base = umlautBase(letter.unicode());
        for (const qsizetype place : reached) {
            if (base == 0) {
                if (queryWord[place] == letter)
                    reach(place + 1);
            } else if (queryWord[place] == QChar(base)) {
                // Both readings are kept, since only the next letters tell whether the "e" belongs
                // to the umlaut or is a letter of its own.
                reach(place + 1);
                if (place + 1 < length && queryWord[place + 1] == u'e')
                    reach(place + 2);
            }
        }
        if (complete)
            return true;
        // No reading of the query word fits the text so far, so later letters cannot help.
        if (next.isEmpty())
            return false;
        std::swap(reached, next);
    }
    // The text word ended first: "fuchsbau" does not begin "fuchs".
    return false;
}

bool matchesSearch(const QString &query, const QString &title, const QStringList &folderNames)
{
    const QStringList words = queryWords(query);
    // Needed because all_of is true for an empty list, which would make a blank query match every
    // title.
    if (words.isEmpty())
        return false;
    QStringList textWords = searchWords(title);
    for (const QString &name : folderNames)
        textWords.append(searchWords(name));
    // The words may match in different places and in any order, one in the title and another in a
    // folder name.
    return std::all_of(words.cbegin(), words.cend(), [&textWords](const QString &word) {
        return std::any_of(textWords.cbegin(), textWords.cend(),
                           [&word](const QString &textWord) { return beginsWord(word, textWord); });
    });
}

// Stores each distinct word once in m_words and gives every item a contiguous run of word numbers
// in m_itemWords. If the first item has the title "Fuchs Laterne" and the folder "Fuchs", its run
// is 0, 1 (first 0, count 2); a second item with only "Laterne" adds 1 (first 2, count 1).
SearchIndex::SearchIndex(const Shelves &shelves)
{
    QHash<QString, quint32> positions;
    // Folder names repeat on every item of a folder: each is split once.
    QHash<QString, QStringList> folderWords;
    for (YouthSection section : allYouthSections) {
        const QList<ShelfItem> &list = shelves[section];
        std::vector<Item> &items = m_items[sectionPosition(section)];
        items.reserve(std::size_t(list.size()));
        for (const ShelfItem &item : list) {
            const auto first = quint32(m_itemWords.size());
            const auto add = [&](const QStringList &words) {
                for (const QString &word : words) {
                    auto known = positions.constFind(word);
                    if (known == positions.constEnd()) {
                        known = positions.insert(word, quint32(m_words.size()));
                        m_words.append(word);
                    }
                    // Looks for repeats from first onwards only: a word that an earlier item has
                    // must still be entered for this one.
                    if (std::find(m_itemWords.cbegin() + first, m_itemWords.cend(), *known) == m_itemWords.cend())
                        m_itemWords.push_back(*known);
                }
            };
            add(searchWords(item.post.title));
            for (const CategoryPath &path : item.paths) {
                for (const CategoryNode &node : path) {
                    auto words = folderWords.constFind(node.name);
                    if (words == folderWords.constEnd())
                        words = folderWords.insert(node.name, searchWords(node.name));
                    add(*words);
                }
            }
            // Pushed even for an item without words, so that an index into items is also the
            // position in the shelf's list, which find returns.
            items.push_back(Item{first, quint32(m_itemWords.size()) - first});
        }
    }
}

SearchHits SearchIndex::find(const QString &query) const
{
    SearchHits hits;
    QStringList words = queryWords(query);
    // A repeated word would only add an identical row; the hits would be the same.
    words.removeDuplicates();
    if (words.isEmpty())
        return hits;
    // Which of the distinct words each query word begins.
    std::vector<std::vector<char>> begun(std::size_t(words.size()), std::vector<char>(std::size_t(m_words.size())));
    // Row q, column w tells whether query word q begins m_words[w]. The items are then checked by
    // looking up numbers, without comparing text again.
    for (qsizetype q = 0; q < words.size(); ++q) {
        std::vector<char> &row = begun[std::size_t(q)];
        bool any = false;
        for (qsizetype w = 0; w < m_words.size(); ++w) {
            row[std::size_t(w)] = beginsWord(words[q], m_words[w]);
            any = any || row[std::size_t(w)];
        }
        // Every query word has to match, so one that begins no known word rules out all items.
        if (!any)
            return hits;
    }
    for (std::size_t section = 0; section < m_items.size(); ++section) {
        const std::vector<Item> &items = m_items[section];
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto begin = m_itemWords.cbegin() + items[i].first;
            const auto end = begin + items[i].count;
            // An item matches when each row has a set column among the item's own words. An item
            // with an empty run never matches, because any_of over nothing is false.
            const bool matches = std::all_of(begun.cbegin(), begun.cend(), [begin, end](const std::vector<char> &row) {
                return std::any_of(begin, end, [&row](quint32 word) { return row[word] != 0; });
            });
            if (matches)
                hits[section].append(qsizetype(i));
        }
    }
    return hits;
}

IndexedShelves withSearchIndex(Shelves shelves)
{
    // Must be built before shelves is moved from. The index keeps words and positions of its own,
    // no references into the shelves, so moving them afterwards does not disturb it.
    SearchIndex search(shelves);
    return IndexedShelves{std::move(shelves), std::move(search)};
}

} // namespace kestrava
