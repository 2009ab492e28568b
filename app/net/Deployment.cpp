/*
 * Builds the host settings from environment values with compiled-in fallbacks, once per process
 * for current().
 */
#include "net/Deployment.h"

namespace kestrava {

namespace {

QString setting(const Environment &environment, const char *name, const QString &fallback)
{
    // A value of white space only counts as unset.
    const QString value = environment.value(QString::fromLatin1(name)).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

QStringList Deployment::allowedHosts() const
{
    const QString site = siteDomain.toLower();
    // Lower case matters because isAllowedUrl() compares hosts exactly. The catalog host is not
    // added.
    return {site, QStringLiteral("www.") + site, downloadHost.toLower()};
}

Deployment Deployment::fromEnvironment(const Environment &environment)
{
    Deployment deployment;
    deployment.siteDomain = setting(environment, "KESTRAVA_SITE_DOMAIN", QStringLiteral(KESTRAVA_DEFAULT_SITE_DOMAIN));
    deployment.downloadHost = setting(environment, "KESTRAVA_DOWNLOAD_HOST",
                                      QStringLiteral(KESTRAVA_DEFAULT_DOWNLOAD_HOST));
    // The fallback is the site domain just resolved, so siteDomain must be set first: overriding
    // only the site moves the catalog with it.
    deployment.catalogHost = setting(environment, "KESTRAVA_CATALOG_HOST", deployment.siteDomain);
    deployment.trustedCaFile = setting(environment, "KESTRAVA_CA_FILE", QString());
    return deployment;
}

const Deployment &Deployment::current()
{
    static const Deployment deployment = fromEnvironment(processEnvironment());
    return deployment;
}

} // namespace kestrava
