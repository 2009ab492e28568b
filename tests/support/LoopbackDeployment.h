#pragma once

// The deployment of a test's program on the loopback server: the data folder
// below `dataParent`, the site "localhost", the media from `downloadHost`,
// the catalog from `catalogHost` (unchanged when empty) and the test
// certificates' CA (none when empty). The deployment is read once per
// process, so this comes before the first start.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace testing {

struct LoopbackDeployment
{
    QString dataParent;
    QByteArray downloadHost = "localhost";
    QByteArray catalogHost;
    QString caFile;
};

inline void useLoopbackDeployment(const LoopbackDeployment &deployment)
{
    qputenv("LOCALAPPDATA", deployment.dataParent.toLocal8Bit());
    qputenv("KESTRAVA_SITE_DOMAIN", "localhost");
    qputenv("KESTRAVA_DOWNLOAD_HOST", deployment.downloadHost);
    if (!deployment.catalogHost.isEmpty())
        qputenv("KESTRAVA_CATALOG_HOST", deployment.catalogHost);
    if (deployment.caFile.isEmpty())
        qunsetenv("KESTRAVA_CA_FILE");
    else
        qputenv("KESTRAVA_CA_FILE", deployment.caFile.toLocal8Bit());
}

} // namespace testing
