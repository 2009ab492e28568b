/*
 * Writes a reading position as a small JSON object and reads it back strictly. Decoding checks the
 * bytes in stages: valid UTF-8, a JSON object, the right member types, a paragraph of at least 0,
 * and last the paragraph's spelling in the raw text, which ObjectMembers finds. That last stage
 * relies on the earlier ones, as the scanner does not validate JSON itself. Bad UTF-8 throws,
 * while every other mismatch gives none. readsAsNone tells which file errors count as having no
 * position.
 */
#include "reading/ReadingProgress.h"

#include "core/FileSystemError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>

Q_LOGGING_CATEGORY(lcReadingProgress, "kestrava.reader.progress")

namespace kestrava {

namespace {

const QString chapterKey = QStringLiteral("chapter");
const QString paragraphKey = QStringLiteral("paragraph");

// Reads the members of a JSON object in its text, for what the parsed
// document no longer tells: whether a number was written as an integer
// (QJsonDocument reads 2.0 as the integer 2). Expects text that QJsonDocument
// has accepted as an object.
class ObjectMembers
{
public:
    explicit ObjectMembers(QByteArrayView json)
        : m_json(json)
    {
    }

    // The text of the value of the last member called `name` (the one that
    // QJsonDocument keeps), or none.
    std::optional<QByteArrayView> lastValueText(const QString &name)
    {
        // Overwritten at each match, so the last duplicate wins: {"paragraph":1,"paragraph":2.0}
        // gives "2.0". An object without members ends at the first quote test and gives none.
        std::optional<QByteArrayView> found;
        m_at = 0;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        for (;;) {
            skipSpace();
            if (m_at >= m_json.size() || m_json[m_at] != '"')
                return found;
            const QByteArrayView key = skipString();
            skipSpace();
            if (!take(':'))
                return std::nullopt;
            skipSpace();
            const qsizetype start = m_at;
            skipValue();
            if (decodedKey(key) == name)
                found = m_json.sliced(start, m_at - start);
            skipSpace();
            if (!take(','))
                return found;
        }
    }

private:
    bool take(char expected)
    {
        if (m_at < m_json.size() && m_json[m_at] == expected) {
            ++m_at;
            return true;
        }
        return false;
    }

    void skipSpace()
    {
        while (m_at < m_json.size()
               && (m_json[m_at] == ' ' || m_json[m_at] == '\t' || m_json[m_at] == '\n' || m_json[m_at] == '\r'))
            ++m_at;
    }

    // Skips a string token and returns it with its quotes.
    QByteArrayView skipString()
    {
        const qsizetype start = m_at++;
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string. The step may pass the end of the text, which the min below brings back.
        while (m_at < m_json.size() && m_json[m_at] != '"')
            m_at += m_json[m_at] == '\\' ? 2 : 1;
        m_at = std::min(m_at + 1, m_json.size());
        return m_json.sliced(start, m_at - start);
    }

    // Stops right after the value, without the space or comma that follows, so "2 ," yields just
    // "2". Commas count as an end only at depth 0; those inside [1,2] are passed over.
    void skipValue()
    {
        if (m_at >= m_json.size())
            return;
        if (m_json[m_at] == '"') {
            skipString();
            return;
        }
        int depth = 0;
        while (m_at < m_json.size()) {
            const char c = m_json[m_at];
            // Strings are skipped whole, so that a bracket or comma inside one changes neither the
            // depth nor the end.
            if (c == '"') {
                skipString();
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // At depth 0 this bracket closes the surrounding object and is not part of the
                // value.
                if (depth == 0)
                    return;
                --depth;
            } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
                return;
            }
            ++m_at;
        }
    }

    static QString decodedKey(QByteArrayView token)
    {
        if (!token.contains('\\'))
            return QString::fromUtf8(token.sliced(1, token.size() - 2));
        const QByteArray array = QByteArray("[") + token.toByteArray() + QByteArray("]");
        return QJsonDocument::fromJson(array).array().at(0).toString();
    }

    QByteArrayView m_json;
    qsizetype m_at = 0;
};

// Looks at the spelling, not the value: 2.0 and 2e0 are both refused, 2 is accepted.
bool writtenAsInteger(QByteArrayView number)
{
    return !number.contains('.') && !number.contains('e') && !number.contains('E');
}

} // namespace

QByteArray ReadingFormat::encode(const ReadingPosition &position)
{
    // Written by hand for the order of the members; QJsonObject sorts them.
    const QByteArray chapter = QJsonDocument(QJsonArray{position.chapter}).toJson(QJsonDocument::Compact);
    // The chapter was put in an array to get Qt's escaping of the string; cutting the first and
    // last byte turns ["c1"] into "c1". With paragraph 12 the result is
    // {"chapter":"c1","paragraph":12}.
    return QByteArray("{\"chapter\":") + chapter.sliced(1, chapter.size() - 2) + QByteArray(",\"paragraph\":")
           + QByteArray::number(position.paragraph) + QByteArray("}");
}

std::optional<ReadingPosition> ReadingFormat::decode(const QByteArray &bytes, const QString &file)
{
    // Decoded just for the error flag. Stateless makes a sequence cut off at the end an error too,
    // instead of keeping it for a next block.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw FileSystemError(QStringLiteral("Datei enthält kein gültiges UTF-8"), file);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue chapter = object.value(chapterKey);
    const QJsonValue paragraph = object.value(paragraphKey);
    if (!chapter.isString() || !paragraph.isDouble())
        return std::nullopt;
    // A number with a fraction, such as 2.5, gives the fallback -1 and so leaves by the same test
    // as a negative one.
    const qint64 index = paragraph.toInteger(-1);
    if (index < 0)
        return std::nullopt;
    const std::optional<QByteArrayView> written = ObjectMembers(bytes).lastValueText(paragraphKey);
    if (!written || !writtenAsInteger(*written))
        return std::nullopt;
    return ReadingPosition{chapter.toString(), index};
}

// The pointer cast gives null for other kinds of error, so only UnusableFileError and types
// derived from it are logged and count as no position. The bad UTF-8 error that decode throws is a
// plain FileSystemError and gets false.
bool ReadingFormat::readsAsNone(const FileSystemError &error)
{
    // Not a position file at all: as if there were none.
    if (!dynamic_cast<const UnusableFileError *>(&error))
        return false;
    qCInfo(lcReadingProgress).noquote() << QStringLiteral("Lesestand wird nicht gelesen: ") + error.toString();
    return true;
}

} // namespace kestrava
