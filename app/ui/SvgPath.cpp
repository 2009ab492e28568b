/*
 * Turns an SVG path description into a QPainterPath. svgPath() loops over the commands, Reader
 * takes letters, numbers and flags from the text, and arcTo() converts elliptical arcs, which SVG
 * gives by their end points, into curves appended to the path. Parsing ends at the first thing
 * that does not fit and returns what has been built so far, without reporting an error.
 */
#include "ui/SvgPath.h"

#include <QTransform>

#include <cmath>
#include <numbers>
#include <optional>

namespace kestrava {

namespace {

// A cursor over the text, which it views without copying, so the text must outlive it. Each read
// skips spaces and commas first; a read that finds nothing suitable returns nullopt and leaves the
// cursor at that character.
class Reader
{
public:
    explicit Reader(QStringView text)
        : m_text(text)
    {
    }

    void skipSeparators()
    {
        while (m_at < m_text.size() && (m_text[m_at].isSpace() || m_text[m_at] == u','))
            ++m_at;
    }

    bool atEnd()
    {
        skipSeparators();
        return m_at >= m_text.size();
    }

    // The next command letter, if one comes next.
    std::optional<QChar> command()
    {
        skipSeparators();
        if (m_at < m_text.size() && m_text[m_at].isLetter())
            return m_text[m_at++];
        return std::nullopt;
    }

    // Looks at one character and takes nothing, so number() can still fail afterwards, for
    // instance on a lone "-".
    bool numberFollows()
    {
        skipSeparators();
        if (m_at >= m_text.size())
            return false;
        const QChar c = m_text[m_at];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }

    // Takes the longest stretch that forms a number, as SVG allows numbers without separators:
    // "1.5.5" gives 1.5 and then .5, "10-5" gives 10 and then -5.
    std::optional<qreal> number()
    {
        skipSeparators();
        qsizetype end = m_at;
        if (end < m_text.size() && (m_text[end] == u'-' || m_text[end] == u'+'))
            ++end;
        bool digits = false, point = false;
        while (end < m_text.size() && (m_text[end].isDigit() || (m_text[end] == u'.' && !point))) {
            point = point || m_text[end] == u'.';
            digits = digits || m_text[end].isDigit();
            ++end;
        }
        // The exponent belongs to the number only if a digit follows: "2e3" is 2000, while in
        // "2em" the number is 2 and the "e" stays for the next read.
        if (digits && end < m_text.size() && (m_text[end] == u'e' || m_text[end] == u'E')) {
            qsizetype exponent = end + 1;
            if (exponent < m_text.size() && (m_text[exponent] == u'-' || m_text[exponent] == u'+'))
                ++exponent;
            if (exponent < m_text.size() && m_text[exponent].isDigit()) {
                end = exponent;
                while (end < m_text.size() && m_text[end].isDigit())
                    ++end;
            }
        }
        if (!digits)
            return std::nullopt;
        bool ok = false;
        // Also fails for a value too large for a double, such as "1e999"; the cursor has not moved
        // by then.
        const qreal value = m_text.mid(m_at, end - m_at).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        m_at = end;
        return value;
    }

    // An arc's flag: a single 0 or 1, which may stand right before the next number.
    std::optional<bool> flag()
    {
        skipSeparators();
        // In "0110 5" two calls take 0 and 1, and number() then reads 10 and 5.
        if (m_at < m_text.size() && (m_text[m_at] == u'0' || m_text[m_at] == u'1'))
            return m_text[m_at++] == u'1';
        return std::nullopt;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// The signed angle from u to v between -pi and pi, from their cross and dot products, so their
// lengths do not matter. With y pointing down, positive is clockwise: (1, 0) to (0, 1) gives pi /
// 2.
qreal angleBetween(QPointF u, QPointF v)
{
    const qreal angle = std::atan2(u.x() * v.y() - u.y() * v.x(), u.x() * v.x() + u.y() * v.y());
    return angle;
}

// An elliptical arc from the path's current point to `to`, as SVG describes
// it by its end points, turned into the centre's form.
void arcTo(QPainterPath &path, qreal rx, qreal ry, qreal rotationDegrees, bool large, bool sweep, QPointF to)
{
    const QPointF from = path.currentPosition();
    rx = std::abs(rx);
    ry = std::abs(ry);
    // Without a distance between the ends, the denominator below would be 0.
    if (from == to)
        return;
    // SVG draws an arc with a zero radius as a straight line; this also keeps the divisions by the
    // radii valid.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const qreal phi = rotationDegrees * std::numbers::pi / 180;
    const qreal cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const QPointF half = (from - to) / 2;
    // Half the vector between the ends, turned into the ellipse's own axes, so that the following
    // steps can ignore the rotation.
    const QPointF p(cosPhi * half.x() + sinPhi * half.y(), -sinPhi * half.x() + cosPhi * half.y());
    // Radii too small to reach are scaled up until they just do.
    const qreal lambda = p.x() * p.x() / (rx * rx) + p.y() * p.y() / (ry * ry);
    // Two radii of 5 over a distance of 20 give a lambda of 100 / 25 = 4, so both are doubled to
    // 10, which just spans it.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const qreal numerator = rx * rx * ry * ry - rx * rx * p.y() * p.y() - ry * ry * p.x() * p.x();
    const qreal denominator = rx * rx * p.y() * p.y() + ry * ry * p.x() * p.x();
    // With scaled radii the numerator is 0 but for rounding, which can make it slightly negative;
    // the lower limit keeps the root from becoming NaN.
    qreal factor = std::sqrt(std::max<qreal>(0, numerator / denominator));
    // In general two ellipses of these radii pass through both ends; the sign picks the centre
    // that fits the two flags.
    if (large == sweep)
        factor = -factor;
    // From (0, 0) to (10, 10) with radii of 10, no rotation, `large` off and `sweep` on, p is (-5,
    // -5) and the factor 1. This gives (-5, 5), and adding the middle (5, 5) puts the centre at
    // (0, 10).
    const QPointF centreRotated(factor * rx * p.y() / ry, -factor * ry * p.x() / rx);
    const QPointF middle = (from + to) / 2;
    const QPointF centre(cosPhi * centreRotated.x() - sinPhi * centreRotated.y() + middle.x(),
                         sinPhi * centreRotated.x() + cosPhi * centreRotated.y() + middle.y());
    // Dividing by the radii turns the ellipse into a unit circle, where the angles can be
    // measured. In the example above the vectors are (0, -1) and (1, 0), so the start is -90
    // degrees and the extent 90.
    const QPointF startVector((p.x() - centreRotated.x()) / rx, (p.y() - centreRotated.y()) / ry);
    const QPointF endVector((-p.x() - centreRotated.x()) / rx, (-p.y() - centreRotated.y()) / ry);
    const qreal start = angleBetween({1, 0}, startVector);
    qreal extent = angleBetween(startVector, endVector);
    // The measured angle is the shorter way round; a full turn is added or taken off if that runs
    // against `sweep`, so -90 degrees becomes 270 with the flag on.
    if (!sweep && extent > 0)
        extent -= 2 * std::numbers::pi;
    else if (sweep && extent < 0)
        extent += 2 * std::numbers::pi;

    // The arc of the unrotated ellipse around the origin, then turned and
    // moved into place. Qt counts angles anticlockwise on screen, SVG clockwise.
    QPainterPath arc;
    const QRectF ellipse(-rx, -ry, 2 * rx, 2 * ry);
    // Without this move, arcTo() would first draw a line from the origin to the start of the arc.
    arc.arcMoveTo(ellipse, -start * 180 / std::numbers::pi);
    arc.arcTo(ellipse, -start * 180 / std::numbers::pi, -extent * 180 / std::numbers::pi);
    QTransform place;
    // QTransform applies the later call first, so the arc is turned around the origin and then
    // moved to its centre.
    place.translate(centre.x(), centre.y());
    place.rotate(rotationDegrees);
    const QPainterPath placed = place.map(arc);
    // Element 0 is the move to the arc's start, where `path` already is; copying it would break
    // the subpath. A curve takes up three elements, hence the extra step of 2.
    for (int i = 1; i < placed.elementCount(); ++i) {
        const QPainterPath::Element element = placed.elementAt(i);
        if (element.type == QPainterPath::CurveToElement) {
            path.cubicTo(element, placed.elementAt(i + 1), placed.elementAt(i + 2));
            i += 2;
        } else {
            path.lineTo(element);
        }
    }
    // Exactly where the description says it ends.
    if (path.currentPosition() != to)
        path.lineTo(to);
}

} // namespace

QPainterPath svgPath(QStringView description)
{
    QPainterPath path;
    Reader reader(description);
    QChar command;
    QPointF start; // of the current subpath
    while (!reader.atEnd()) {
        // Without a new letter the last command repeats: "L 1 1 2 2" draws two lines. Numbers
        // before the first letter, or after a Z, have no command to belong to.
        if (const std::optional<QChar> next = reader.command())
            command = *next;
        else if (command.isNull() || command == u'Z' || command == u'z')
            return path;
        const bool relative = command.isLower();
        // Fixed before the command draws, so all points of a relative curve count from where the
        // curve begins.
        const QPointF origin = relative ? path.currentPosition() : QPointF();
        const auto numbers = [&reader](int count, qreal *values) {
            for (int i = 0; i < count; ++i) {
                const std::optional<qreal> value = reader.number();
                if (!value)
                    return false;
                values[i] = *value;
            }
            return true;
        };
        qreal v[7];
        switch (command.toUpper().unicode()) {
        case u'M':
            if (!numbers(2, v))
                return path;
            start = origin + QPointF(v[0], v[1]);
            path.moveTo(start);
            // Further pairs are lines.
            command = relative ? QChar(u'l') : QChar(u'L');
            break;
        case u'L':
            if (!numbers(2, v))
                return path;
            path.lineTo(origin + QPointF(v[0], v[1]));
            break;
        case u'H':
            if (!numbers(1, v))
                return path;
            path.lineTo((relative ? origin.x() : 0) + v[0], path.currentPosition().y());
            break;
        case u'V':
            if (!numbers(1, v))
                return path;
            path.lineTo(path.currentPosition().x(), (relative ? origin.y() : 0) + v[0]);
            break;
        case u'C':
            if (!numbers(6, v))
                return path;
            path.cubicTo(origin + QPointF(v[0], v[1]), origin + QPointF(v[2], v[3]), origin + QPointF(v[4], v[5]));
            break;
        case u'Q':
            if (!numbers(4, v))
                return path;
            path.quadTo(origin + QPointF(v[0], v[1]), origin + QPointF(v[2], v[3]));
            break;
        case u'A': {
            std::optional<bool> large, sweep;
            // The order follows the text: three numbers, two flags, two numbers. The flags need
            // their own read, since number() would take "01" as one value.
            if (!numbers(3, v) || !(large = reader.flag()) || !(sweep = reader.flag()) || !numbers(2, v + 3))
                return path;
            arcTo(path, v[0], v[1], v[2], *large, *sweep, origin + QPointF(v[3], v[4]));
            break;
        }
        case u'Z':
            path.closeSubpath();
            // closeSubpath() leaves Qt's current point at (0, 0), whereas SVG goes on from the
            // start of the closed subpath; a relative command after Z depends on this.
            path.moveTo(start);
            break;
        // Other letters end the parsing, among them S and T, SVG's smooth curves.
        default: return path;
        }
        if ((command == u'Z' || command == u'z') && reader.numberFollows())
            return path;
    }
    return path;
}

} // namespace kestrava
