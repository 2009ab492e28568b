#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

// What the host runs: the application module and its assets in the folder
// "data" beside the executable, and the arguments handed to the application.
struct EngineProject
{
    QString dataFolder;        // where the QML engine finds the module "Kestrava.Jugend"
    QString assetFolder;       // the delivered fonts and pictures
    QString applicationQmldir; // the module's qmldir, present when the application is installed
    QStringList entryArguments;

    // `executableFolder` holds the executable; `arguments` are the raw command-line
    // arguments without the program name.
    static EngineProject beside(const QString &executableFolder, const QByteArrayList &arguments);
};

// Converts one command-line argument from UTF-8; one that is not valid UTF-8
// becomes an empty text.
QString argumentText(const QByteArray &argument);
