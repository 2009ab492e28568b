#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Small EPUB files written in memory, for the tests, fuzz seeds and benchmarks.
namespace testing {

using ZipFiles = QList<QPair<QString, QByteArray>>;

// Writes a ZIP archive in memory, entries in the order added.
class ZipWriter
{
public:
    ZipWriter &add(const QString &name, const QByteArray &bytes, bool compressed = true);
    // An entry whose deflated data and checksum are given as they are, and whose
    // directory claims declaredSize uncompressed bytes (true or not).
    ZipWriter &addDeflated(const QString &name, const QByteArray &deflated, quint32 crc, qint64 declaredSize);
    QByteArray finish() const;

private:
    struct Entry
    {
        QString name;
        QByteArray data;
        bool compressed = true;
        bool raw = false;
        quint32 crc = 0;
        qint64 declaredSize = 0;
    };
    QList<Entry> m_entries;
};

QByteArray zipOf(const ZipFiles &files);

// Raw deflate data of `count` zero bytes, built from repeated blocks so that
// even gigabytes cost little; their CRC-32 in *crc.
QByteArray deflatedZeros(qint64 count, quint32 *crc);

// META-INF/container.xml naming one package document.
QByteArray containerXml(const QString &fullPath = QStringLiteral("OEBPS/content.opf"));

// An OPF package document with the OPF namespace as default namespace.
QByteArray packageXml(const QString &manifest, const QString &spine, const QString &version = QStringLiteral("3.0"),
                      const QString &metadata = QStringLiteral("<dc:title>Test</dc:title>"),
                      const QString &spineAttributes = QString());

// An XHTML document with this body content.
QByteArray xhtml(const QString &body, const QString &head = QStringLiteral("<title>t</title>"));

// An EPUB: the mimetype entry, container.xml naming OEBPS/content.opf, that
// package document, and the further files.
QByteArray epubOf(const QByteArray &package, const ZipFiles &files = {});

// An EPUB whose chapters (id -> body content) all sit in OEBPS/ and form the
// spine in this order, with further manifest items and files.
QByteArray bookOf(const QList<QPair<QString, QString>> &chapters, const QString &extraManifest = QString(),
                  const ZipFiles &extraFiles = {});

// A picture file of each accepted kind (tiny but real headers).
QByteArray pngBytes();
QByteArray jpegBytes();

} // namespace testing
