#pragma once

// The split of a catalog document into its pieces, so that its items are
// decoded one at a time: part of the youth catalog's parser,
// private to the catalog module.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

#include <optional>
#include <vector>

namespace kestrava::detail {

// The bytes of a document split at its top level, without decoding them: the
// members other than "items" as the text of an object, and the text of each
// element of the "items" list. Only for a plainly formed document: an object
// whose member names are distinct and free of escapes, whose "items" is a
// list and which nests less deeply than the decoder's limit; for anything
// else none. The split checks only the structure that it cuts along; the
// pieces are checked when they are decoded.
struct SplitDocument
{
    QByteArray otherMembers;
    std::vector<QByteArrayView> items;
};

std::optional<SplitDocument> splitDocument(const QByteArray &bytes);

// A piece of a split document that did not decode: the whole document decides.
struct NotPlain
{
};

// Decodes one piece of a split document: a member list or an item; throws
// NotPlain when it does not decode.
QJsonValue decodePiece(QByteArrayView text);

} // namespace kestrava::detail
