#pragma once

#include "core/Environment.h"

#include <QString>
#include <QStringList>

namespace kestrava {

// The settings of a deployment: which of the operator's hosts the application
// talks to. Compiled-in defaults (CMake cache variables) that a run may
// override through the environment:
//   KESTRAVA_SITE_DOMAIN    the web site's domain; its "www." form is allowed too
//   KESTRAVA_DOWNLOAD_HOST  the download host
//   KESTRAVA_CATALOG_HOST   host[:port] that serves the catalog endpoint (default: the site domain)
//   KESTRAVA_CA_FILE        a PEM file of further CA certificates to trust
// Nothing else widens the set of allowed hosts.
struct Deployment
{
    QString siteDomain;
    QString downloadHost;
    QString catalogHost; // may carry a port
    QString trustedCaFile;

    // The hosts that media and article URLs may name: the site domain, its
    // "www." form and the download host, lower-case.
    QStringList allowedHosts() const;

    static Deployment fromEnvironment(const Environment &environment);
    // The deployment of this process, read once.
    static const Deployment &current();
};

} // namespace kestrava
