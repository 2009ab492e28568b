// The path descriptions of the line icons, read into painter paths.

#include "ui/SvgPath.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace kestrava;

namespace {

// Lists the path's elements, not its corners: a cubic curve would add three entries, two of them
// control points. Exact lists therefore suit paths of straight lines.
QList<QPointF> points(const QPainterPath &path)
{
    QList<QPointF> list;
    for (int i = 0; i < path.elementCount(); ++i)
        list.append(path.elementAt(i));
    return list;
}

// Compares the distance between the points, not each coordinate by itself.
bool near(QPointF a, QPointF b, qreal tolerance = 0.01)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= tolerance;
}

} // namespace

class SvgPathTest : public QObject
{
    Q_OBJECT

private slots:
    void linesAbsoluteAndRelative_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QList<QPointF>>("expected");
        QTest::newRow("check") << "M 5 12.5 L 10 17.5 L 19 7" << QList<QPointF>{{5, 12.5}, {10, 17.5}, {19, 7}};
        QTest::newRow("horizontal and vertical, two subpaths")
            << "M 19 4 V 8.5 H 14.5 M 12 7 V 20" << QList<QPointF>{{19, 4}, {19, 8.5}, {14.5, 8.5}, {12, 7}, {12, 20}};
        // After m, the further pair 3,4 is a relative line to (4, 6); h5 and v-6 lead to (9, 6)
        // and (9, 0). z draws back to (1, 2), and the next command opens a new subpath there, so
        // that point is listed twice before (2, 3).
        QTest::newRow("relative, commas, repeated pairs")
            << "m1,2 3,4 h5 v-6z l 1 1" << QList<QPointF>{{1, 2}, {4, 6}, {9, 6}, {9, 0}, {1, 2}, {1, 2}, {2, 3}};
        // A minus sign or a second decimal point starts the next number: ".5.5" is 0.5 and 0.5.
        QTest::newRow("no spaces between numbers") << "M1-2L.5.5" << QList<QPointF>{{1, -2}, {0.5, 0.5}};
        QTest::newRow("unreadable from the broken command on") << "M 1 2 L 3 4 L 5" << QList<QPointF>{{1, 2}, {3, 4}};
        QTest::newRow("an unknown command") << "M 1 2 X 3 4" << QList<QPointF>{{1, 2}};
        QTest::newRow("empty") << "" << QList<QPointF>{};
    }

    void linesAbsoluteAndRelative()
    {
        QFETCH(QString, description);
        QFETCH(QList<QPointF>, expected);
        QCOMPARE(points(svgPath(description)), expected);
    }

    void curvesEndWhereTheyAreSent()
    {
        // Halfway, a quadratic curve is a quarter of each end plus half of the control point: x =
        // 0.75 + 1.5 + 1.125 = 3.375 and y = 1.625 + 2.5 + 1.25 = 5.375.
        const QPainterPath quadratic = svgPath(u"M 3 6.5 Q 3 5 4.5 5");
        QCOMPARE(quadratic.currentPosition(), QPointF(4.5, 5));
        // The control point pulls the curve towards the corner (3, 5).
        QVERIFY(near(quadratic.pointAtPercent(0.5), QPointF(3.375, 5.375)));
        const QPainterPath cubic = svgPath(u"M 0 0 c 0 1 1 1 1 0");
        QCOMPARE(cubic.currentPosition(), QPointF(1, 0));
    }

    // The refresh icon's circle: the large arc clockwise around (12, 12).
    void anArcFollowsItsCircle()
    {
        const QPainterPath arc = svgPath(u"M 19 12 A 7 7 0 1 1 16.95 7.05");
        QVERIFY(near(arc.currentPosition(), QPointF(16.95, 7.05)));
        for (qreal share = 0; share <= 1; share += 0.05) {
            const QPointF p = arc.pointAtPercent(share);
            QVERIFY2(std::abs(std::hypot(p.x() - 12, p.y() - 12) - 7) < 0.02, qPrintable(QString::number(share)));
        }
        // Seven eighths of the circle, the way down first.
        QVERIFY(std::abs(arc.length() - 7 * 2 * std::numbers::pi * 7 / 8) < 0.1);
        // y grows downwards, so a value above 12 soon after the start means that the arc set off
        // clockwise.
        QVERIFY(arc.pointAtPercent(0.1).y() > 12);
    }

    void anArcTurnsTheWayItsSweepSays_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QPointF>("middle");
        QTest::newRow("clockwise") << "M 0 0 A 1 1 0 0 1 2 0" << QPointF(1, -1);
        QTest::newRow("anticlockwise") << "M 0 0 A 1 1 0 0 0 2 0" << QPointF(1, 1);
        QTest::newRow("relative") << "M 5 5 a 1 1 0 0 1 2 0" << QPointF(6, 4);
        // The ends are 4 apart, so the radius of 0.5 is scaled up to 2 and the arc peaks at (2,
        // -2).
        QTest::newRow("radius too small, made to reach") << "M 0 0 A 0.5 0.5 0 0 1 4 0" << QPointF(2, -2);
        // The quarter turn lays the radius of 2 along the x axis, where it just spans the 4 units;
        // the radius of 1 gives the height.
        QTest::newRow("an ellipse turned a quarter") << "M 0 0 A 1 2 90 0 1 4 0" << QPointF(2, -1);
        // "012" is read as the flags 0 and 1 and then the x coordinate 2.
        QTest::newRow("flags without separators") << "M 0 0 A 1 1 0 012 0" << QPointF(1, -1);
    }

    void anArcTurnsTheWayItsSweepSays()
    {
        QFETCH(QString, description);
        QFETCH(QPointF, middle);
        const QPainterPath arc = svgPath(description);
        QVERIFY2(near(arc.pointAtPercent(0.5), middle, 0.02),
                 qPrintable(QStringLiteral("%1,%2").arg(arc.pointAtPercent(0.5).x()).arg(arc.pointAtPercent(0.5).y())));
    }

    void aZeroRadiusArcIsALine()
    {
        // One radius of zero is enough. Exactly two elements prove that no curve was added.
        QCOMPARE(points(svgPath(u"M 0 0 A 0 3 0 0 1 4 0")), (QList<QPointF>{{0, 0}, {4, 0}}));
    }
};

QTEST_MAIN(SvgPathTest)
#include "tst_svgpath.moc"
