#include "artwork.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <iterator>

const Palette cardboard = {
    QColor(0xe0, 0xa9, 0x62), QColor(0xb5, 0x7b, 0x3c), QColor(0x73, 0x4a, 0x22),
    QColor(0xec, 0xc0, 0x82), QColor(0x5c, 0x3a, 0x16),
    {QColor(0xb8, 0xd6, 0xff), QColor(0xff, 0xc4, 0xe6), QColor(0xff, 0xee, 0xa6),
     QColor(0xbc, 0xf0, 0xca)},
    QColor(0x4a, 0x53, 0x5e),
};

const Palette blueBox = {
    QColor(0x5b, 0x95, 0xdb), QColor(0x3a, 0x6c, 0xb0), QColor(0x1d, 0x36, 0x63),
    QColor(0x8d, 0xb8, 0xec), QColor(0x15, 0x2c, 0x55),
    {QColor(0xff, 0xe0, 0x8a), QColor(0xff, 0xc2, 0x6b), QColor(0xff, 0xf1, 0xb8),
     QColor(0xf2, 0xc7, 0x5a)},
    QColor(0x8a, 0x5d, 0x10),
};

namespace {

// The picture is designed on a canvas of 100 by 100 units. Grid maps it onto
// the pixels and moves the corners of the box onto the pixel grid, so that
// the outlines stay sharp at small sizes.
struct Grid
{
    qreal scale; // pixels per unit
    qreal line;  // outline width in pixels, a whole number
    QPointF point(qreal x, qreal y) const { return {snap(x), snap(y)}; }
    QPolygonF polygon(std::initializer_list<QPointF> points) const
    {
        QPolygonF result;
        for (const QPointF &p : points)
            result << point(p.x(), p.y());
        return result;
    }
    // To the nearest pixel centre for an odd line width, else to the
    // nearest pixel edge, so that the line covers whole pixels.
    qreal snap(qreal units) const
    {
        const qreal offset = int(line) % 2 ? 0.5 : 0.0;
        return std::round(units * scale - offset) + offset;
    }
};

void paintBox(QPainter &painter, const Palette &palette, const Grid &grid)
{
    // The box is seen from the front left and from above, so that its
    // opening shows. Its faces:
    const QPolygonF front = grid.polygon({{34, 51}, {92, 51}, {92, 89}, {34, 89}});
    const QPolygonF side = grid.polygon({{34, 51}, {34, 89}, {16, 69}, {16, 31}});
    const QPolygonF inside = grid.polygon({{16, 31}, {74, 31}, {92, 51}, {34, 51}});
    const QPolygonF innerRight = grid.polygon({{74, 31}, {92, 51}, {74, 51}});
    // The open flaps lean outwards.
    const QPolygonF backFlap = grid.polygon({{16, 31}, {74, 31}, {68, 11}, {10, 11}});
    const QPolygonF leftFlap = grid.polygon({{16, 31}, {34, 51}, {20, 47}, {4, 27}});
    const QPolygonF rightFlap = grid.polygon({{74, 31}, {92, 51}, {97, 39}, {84, 23}});

    painter.setPen(QPen(palette.outline, grid.line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));

    QLinearGradient flapShade(grid.point(0, 11), grid.point(0, 51));
    flapShade.setColorAt(0, palette.flap);
    flapShade.setColorAt(1, palette.boxFront);
    painter.setBrush(flapShade);
    painter.drawPolygon(backFlap);
    painter.drawPolygon(rightFlap);

    painter.setBrush(palette.boxInside);
    painter.drawPolygon(inside);
    painter.setBrush(palette.boxInside.lighter(130));
    painter.drawPolygon(innerRight);

    QLinearGradient sideShade(grid.point(16, 0), grid.point(34, 0));
    sideShade.setColorAt(0, palette.boxSide.darker(112));
    sideShade.setColorAt(1, palette.boxSide);
    painter.setBrush(sideShade);
    painter.drawPolygon(side);
    painter.setBrush(palette.flap);
    painter.drawPolygon(leftFlap);

    QLinearGradient frontShade(grid.point(0, 51), grid.point(0, 89));
    frontShade.setColorAt(0, palette.boxFront.lighter(108));
    frontShade.setColorAt(1, palette.boxFront.darker(110));
    painter.setBrush(frontShade);
    painter.drawPolygon(front);
}

void paintDisc(QPainter &painter, const Palette &palette, const Grid &grid)
{
    // The centre lies on a pixel corner, so that the disc is symmetric.
    const QPointF centre(std::round(36 * grid.scale), std::round(65 * grid.scale));
    const qreal radius = 27 * grid.scale;
    // The hole stays at least two pixels wide, so it shows at 16 pixels.
    const qreal hole = std::max(4.5 * grid.scale, 1.0);
    const qreal hub = 10.5 * grid.scale;

    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    disc.addEllipse(centre, hole, hole);

    QConicalGradient sheen(centre, 30);
    const int tints = int(std::size(palette.discSheen));
    for (int turn = 0; turn < 2; ++turn) {
        for (int i = 0; i < tints; ++i)
            sheen.setColorAt((turn * tints + i) / (2.0 * tints), palette.discSheen[i]);
    }
    sheen.setColorAt(1, palette.discSheen[0]);
    painter.setPen(QPen(palette.discEdge, grid.line));
    painter.setBrush(sheen);
    painter.drawPath(disc);

    // A soft light from the top left, and the clear ring round the hole.
    QRadialGradient light(centre - QPointF(9, 11) * grid.scale, radius * 1.1);
    light.setColorAt(0, QColor(255, 255, 255, 120));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawPath(disc);

    if (hub < 2 * hole)
        return; // too small to show
    QPainterPath ring;
    ring.addEllipse(centre, hub, hub);
    ring.addEllipse(centre, hole, hole);
    QColor ringEdge = palette.discEdge;
    ringEdge.setAlpha(110);
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.setPen(QPen(ringEdge, grid.line * 0.6));
    painter.drawPath(ring);
}

} // namespace

QImage paintPackage(int size, const Palette &palette)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // Outlines of one pixel up to 48 pixels, thicker above.
    const Grid grid{size / 100.0, std::max(1.0, std::round(size / 40.0))};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, palette, grid);
    paintDisc(painter, palette, grid);
    painter.end();

    return image.convertToFormat(QImage::Format_ARGB32);
}
