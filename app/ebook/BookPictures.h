#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrava {

// The pictures of one book, each file once, as the data URIs that show them.
// Chapter paragraphs refer to them by the src of an img element (reference()),
// so that a picture that many chapters show is held and encoded once;
// inlined() puts the data URIs in their place. Filled while the chapters are
// extracted and only read afterwards, so the chapters of a book share it
// across threads.
class BookPictures
{
public:
    // Adds a picture file by its media type and the Base64 text of its
    // bytes; returns its index.
    qsizetype add(const QString &mimeType, const QByteArray &base64);
    qsizetype size() const { return m_pictures.size(); }
    bool isEmpty() const { return m_pictures.isEmpty(); }

    // "data:" + media type + ";base64," + the Base64 text of the file.
    QString dataUri(qsizetype index) const;
    // The src value by which a paragraph refers to the picture at index.
    static QString reference(qsizetype index);

    // The paragraph with the data URI of each picture it refers to in place
    // of the reference; a paragraph without references comes back as it is.
    QString inlined(const QString &paragraph) const;

    bool operator==(const BookPictures &) const = default;

private:
    struct Picture
    {
        QString mimeType;
        QByteArray base64;

        bool operator==(const Picture &) const = default;
    };

    QList<Picture> m_pictures;
};

} // namespace kestrava
