#pragma once

#include "reading/ReaderLook.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kestrava {

// The paragraphs of the chapter on screen, each as HTML that the rich-text
// view can show without loading anything (readerHtml), with pictures sized to
// `textWidth`, as plain text, as assistive technology reads it (spokenText),
// whether it holds only pictures, its heading level (0: no heading) and
// whether it is read aloud now. The sentence read aloud is marked in its
// paragraph's HTML (markedReaderHtml).
class ReaderParagraphs : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Gehört zum Zustand des Lesebildschirms.")
    Q_PROPERTY(int textWidth READ textWidth WRITE setTextWidth NOTIFY textWidthChanged)

public:
    enum Role { HtmlRole = Qt::UserRole + 1, TextRole, PictureOnlyRole, SpokenTextRole, HeadingLevelRole, MarkedRole };

    using QAbstractListModel::QAbstractListModel;

    void setParagraphs(const QStringList &paragraphs);
    const QStringList &paragraphs() const { return m_paragraphs; }

    // The colours the book's own ones are measured against (readerHtml).
    void setColourScheme(ColourScheme scheme);
    ColourScheme colourScheme() const { return m_scheme; }

    int textWidth() const { return m_textWidth; }
    void setTextWidth(int width);

    // Marks `length` characters from `start` on of the spoken text of paragraph `row`.
    void setMark(int row, qsizetype start, qsizetype length);
    void clearMark();
    int markedRow() const { return m_markedRow; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textWidthChanged();

private:
    void rowChanged(int row);

    QStringList m_paragraphs;
    int m_textWidth = 700;
    ColourScheme m_scheme = ColourScheme::dark;
    int m_markedRow = -1;
    qsizetype m_markStart = 0;
    qsizetype m_markLength = 0;
};

} // namespace kestrava
