#pragma once

#include <QByteArrayList>
#include <QSize>
#include <QString>

#include <optional>

// The host's own command-line options; everything else goes to the application.
//   --screenshot FILE   render the window offscreen once it has settled, write a PNG, exit
//   --size WxH          the window size in logical pixels (default 1280x720)
//   --print-geometry    after the first frame, print the window's place and exit
//   --report-start      print "erstes Bild" at the first frame and "bereit" once
//                       the application has settled after it, then exit (for the
//                       start-up benchmarks)
// The application itself reads the start options (StartOptions: the shelf,
// an entry's screen, a book's reader, an album playing, a legal page), so
// that a screenshot can show any of them.
struct HostOptions
{
    std::optional<QString> screenshotFile;
    QSize size{1280, 720};
    bool printGeometry = false;
    bool reportStart = false;
    QByteArrayList applicationArguments;
    QString error; // set when the options cannot be read

    static HostOptions parse(int argc, char **argv);
};
