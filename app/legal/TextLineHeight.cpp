/*
 * Keeps a proportional line height on all blocks of a text document, and applies it again whenever
 * the contents or the factor change.
 */
#include "legal/TextLineHeight.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace kestrava {

void TextLineHeight::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    // Without this, edits of the former document would still trigger apply().
    if (m_connected)
        disconnect(m_connected, nullptr, this, nullptr);
    m_document = document;
    m_connected = document ? document->textDocument() : nullptr;
    if (m_connected)
        connect(m_connected, &QTextDocument::contentsChanged, this, &TextLineHeight::apply);
    emit documentChanged();
    apply();
}

void TextLineHeight::setFactor(qreal factor)
{
    if (qFuzzyCompare(factor, m_factor))
        return;
    m_factor = factor;
    emit factorChanged();
    apply();
}

void TextLineHeight::apply()
{
    if (!m_connected || m_applying)
        return;
    // Merging the format changes the document, which emits contentsChanged and calls apply()
    // again; the flag ends that recursion. Merging leaves the blocks' other format properties as
    // they are.
    m_applying = true;
    QTextCursor cursor(m_connected);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_factor * 100, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    m_applying = false;
}

} // namespace kestrava
