/*
 * Derives the host's paths from the executable's folder and decodes the arguments as text, without
 * touching the disk.
 */
#include "EngineProject.h"

#include <QStringDecoder>

QString argumentText(const QByteArray &argument)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(argument);
    if (decoder.hasError())
        return QString();
    return text;
}

EngineProject EngineProject::beside(const QString &executableFolder, const QByteArrayList &arguments)
{
    EngineProject project;
    project.dataFolder = executableFolder + QStringLiteral("/data");
    project.assetFolder = project.dataFolder + QStringLiteral("/assets");
    project.applicationQmldir = project.dataFolder + QStringLiteral("/Kestrava/Jugend/qmldir");
    for (const QByteArray &argument : arguments)
        project.entryArguments.append(argumentText(argument));
    return project;
}
