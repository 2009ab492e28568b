/*
 * Cuts the bytes of a catalog document into the texts of its list elements and a smaller object of
 * the remaining members, so that the pieces can be decoded singly. One cursor runs forward through
 * the buffer, and each successful step leaves it just past what it consumed. The item pieces are
 * views into the caller's bytes, which must therefore outlive them unchanged, while the other
 * members are copied. Afterwards decodePiece puts each piece through Qt's JSON decoder, which
 * finds the errors that the split lets pass.
 */
#include "catalog/DocumentSplitter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <cstring>

namespace kestrava::detail {

namespace {

class DocumentSplitter
{
public:
    explicit DocumentSplitter(const QByteArray &bytes)
        : m_begin(bytes.constData())
        , m_position(m_begin)
        , m_end(m_begin + bytes.size())
    {
    }

    std::optional<SplitDocument> split()
    {
        SplitDocument document;
        document.otherMembers = "{";
        QSet<QByteArrayView> names;
        bool hasItems = false;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (!take('}')) {
            while (true) {
                const char *memberStart = m_position;
                const char *nameEnd = skipString();
                if (nameEnd == nullptr)
                    return std::nullopt;
                // nameEnd lies past the closing quote, so both ends move in by one and the view
                // holds the bare name.
                const QByteArrayView name(memberStart + 1, nameEnd - 1);
                // Names are compared as raw bytes. An escape could spell one name in two ways, so
                // a backslash is refused and equal names are sure to have equal bytes.
                if (name.contains('\\') || names.contains(name))
                    return std::nullopt;
                names.insert(name);
                skipSpace();
                if (!take(':'))
                    return std::nullopt;
                skipSpace();
                if (name == "items") {
                    if (!splitList(document.items))
                        return std::nullopt;
                    hasItems = true;
                } else {
                    if (skipValue() == nullptr)
                        return std::nullopt;
                    // A size of 1 is the opening brace alone, so the first copied member gets no
                    // comma. {"a":1,"items":[],"b":2} becomes {"a":1,"b":2}.
                    if (document.otherMembers.size() > 1)
                        document.otherMembers += ',';
                    document.otherMembers += QByteArrayView(memberStart, m_position);
                }
                skipSpace();
                // After a comma the loop demands another quoted name, so {"a":1,} is refused.
                if (take(','))
                    skipSpace();
                else if (take('}'))
                    break;
                else
                    return std::nullopt;
            }
        }
        skipSpace();
        if (m_position != m_end || !hasItems)
            return std::nullopt;
        document.otherMembers += '}';
        return document;
    }

private:
    // Far below the decoder's own limit, so that a piece never decodes where
    // the whole document would not.
    static constexpr int maxDepth = 256;

    bool take(char c)
    {
        if (m_position == m_end || *m_position != c)
            return false;
        ++m_position;
        return true;
    }

    void skipSpace()
    {
        while (m_position != m_end
               && (*m_position == ' ' || *m_position == '\t' || *m_position == '\n' || *m_position == '\r'))
            ++m_position;
    }

    // At a '"': past the closing one; its end, or null.
    const char *skipString()
    {
        if (!take('"'))
            return nullptr;
        while (m_position != m_end) {
            const char c = *m_position++;
            if (c == '"')
                return m_position;
            // The byte after a backslash is passed over unseen, so an escaped quote does not end
            // the string.
            if (c == '\\') {
                if (m_position == m_end)
                    return nullptr;
                // Whether the escape itself is valid is left to the decoder.
                ++m_position;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                return nullptr;
            }
        }
        return nullptr;
    }

    // Past one value of any kind; its end, or null.
    const char *skipValue()
    {
        if (m_position == m_end)
            return nullptr;
        const char first = *m_position;
        if (first == '"')
            return skipString();
        // A number or word runs up to the next delimiter, and its spelling is not checked. strchr
        // also finds the zero that ends its string, so a NUL byte stops the run too.
        if (first != '{' && first != '[') {
            const char *start = m_position;
            while (m_position != m_end && !std::strchr(",]} \t\n\r", *m_position))
                ++m_position;
            return m_position == start ? nullptr : m_position;
        }
        // The closing brackets still owed, innermost last. Strings are skipped whole, so brackets
        // inside them do not count; commas and colons are not checked here.
        std::vector<char> closers;
        while (m_position != m_end) {
            const char c = *m_position;
            if (c == '"') {
                if (skipString() == nullptr)
                    return nullptr;
                continue;
            }
            ++m_position;
            if (c == '{' || c == '[') {
                closers.push_back(c == '{' ? '}' : ']');
                // Tested after the push, so 256 open levels pass and the 257th is refused.
                if (closers.size() > maxDepth)
                    return nullptr;
            } else if (c == '}' || c == ']') {
                if (closers.empty() || closers.back() != c)
                    return nullptr;
                closers.pop_back();
                if (closers.empty())
                    return m_position;
            }
        }
        return nullptr;
    }

    // At a '[': the texts of its elements.
    bool splitList(std::vector<QByteArrayView> &elements)
    {
        if (!take('['))
            return false;
        skipSpace();
        // An empty list succeeds without elements.
        if (take(']'))
            return true;
        while (true) {
            const char *start = m_position;
            // After a trailing comma, as in [1,], skipValue stands at the bracket, finds an empty
            // run and refuses the list.
            if (skipValue() == nullptr)
                return false;
            elements.emplace_back(start, m_position);
            skipSpace();
            if (take(','))
                skipSpace();
            else
                return take(']');
        }
    }

    const char *m_begin;
    const char *m_position;
    const char *m_end;
};

} // namespace

std::optional<SplitDocument> splitDocument(const QByteArray &bytes)
{
    return DocumentSplitter(bytes).split();
}

QJsonValue decodePiece(QByteArrayView text)
{
    QJsonParseError error{};
    if (text.startsWith('{') || text.startsWith('[')) {
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
        if (error.error != QJsonParseError::NoError)
            throw NotPlain();
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    // A QJsonDocument holds an object or a list at its top, so any other value is decoded inside a
    // list of its own. The size check refuses a text such as 1,2, which would decode as two
    // values, and an empty text, which gives none.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text.toByteArray() + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        throw NotPlain();
    return wrapped.array().first();
}

} // namespace kestrava::detail
