/*
 * Splits the command line into the host's own options and the rest, which stays as raw bytes in
 * its given order for the application. One pass from left to right stops at the first error and
 * returns what was read so far, so error has to be looked at before the other fields.
 */
#include "HostOptions.h"

#include <QRegularExpression>

namespace {

// The Windows host hands the arguments in UTF-8, from the wide command line
// (WindowsProcess); elsewhere they come in the locale's encoding.
QString decoded(const char *argument)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(argument);
#else
    return QString::fromLocal8Bit(argument);
#endif
}

} // namespace

HostOptions HostOptions::parse(int argc, char **argv)
{
    HostOptions options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--print-geometry") {
            options.printGeometry = true;
            continue;
        }
        if (argument == "--report-start") {
            options.reportStart = true;
            continue;
        }
        if (argument == "--screenshot" || argument == "--size") {
            if (i + 1 >= argc) {
                options.error = QStringLiteral("%1 braucht einen Wert.").arg(QString::fromUtf8(argument));
                return options;
            }
            // The increment consumes the value as well, so it is neither read as an option nor
            // passed on, even when it starts with dashes.
            const QString value = decoded(argv[++i]);
            if (argument == "--screenshot") {
                options.screenshotFile = value;
                continue;
            }
            static const QRegularExpression sizePattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
            const QRegularExpressionMatch match = sizePattern.match(value);
            const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
            const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
            // Text that doesn't match the pattern arrives here as 0 by 0. 0x720 and 20000x720 do
            // match and are refused by the range; five digits at most keep toInt() from
            // overflowing.
            if (width < 1 || height < 1 || width > 16384 || height > 16384) {
                options.error =
                    QStringLiteral("--size erwartet BREITExHÖHE, zum Beispiel 1280x720, nicht „%1“.").arg(value);
                return options;
            }
            options.size = QSize(width, height);
            continue;
        }
        options.applicationArguments.append(argument);
    }
    return options;
}
