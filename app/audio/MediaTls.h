#pragma once

#include "net/Deployment.h"

#include <QString>

namespace kestrava {

// Lets the media backend trust the deployment's further CA certificates too.
// GStreamer fetches audio streams itself, past Qt's network stack, so
// trustDeploymentCertificates() does not reach it: it verifies with GIO's
// default TLS database, and when the deployment names a CA file, that
// database is replaced by one holding the system's certificates plus the
// file's. The streams that the player fetches for the other backends
// (NetworkMediaStream) go through Qt's network stack, which gets the file's
// certificates here as well. Call it at start-up, before the first stream is opened. Returns an
// error text when the file cannot be read or holds no certificate, an empty
// text otherwise (also when there is no file, or on a platform whose backend
// uses the system's certificate store).
QString trustDeploymentCertificatesForMedia(const Deployment &deployment);

// Keeps the media backend on the address it was given: the HTTP sources that
// GStreamer creates from then on do not follow redirects, so a stream cannot
// lead to a host outside the deployment (or to plain http); a redirect fails
// the stream instead. Safe to call again; does nothing before the backend is
// loaded or where another backend is used. The player calls it when it is
// created.
void refuseMediaRedirects();

// Whether the media backend fetches streams itself under the application's
// rules: GStreamer, with the trust and the redirect refusal above. Any other
// backend (Media Foundation, FFmpeg) fetches past them, so the player feeds
// it itself. Valid once a QMediaPlayer exists.
bool backendFetchesUnderTheRules();

} // namespace kestrava
