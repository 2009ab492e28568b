#pragma once

#include "net/Deployment.h"

#include <QString>

namespace kestrava {

// Adds the deployment's further CA certificates (a PEM file) to the ones that
// every TLS connection of the process trusts. Certificates are still verified
// in full; nothing here relaxes verification. Returns an error text when the
// file cannot be read or holds no certificate, an empty text otherwise.
QString trustDeploymentCertificates(const Deployment &deployment);

} // namespace kestrava
