#ifndef ARTWORK_H
#define ARTWORK_H

#include <QColor>
#include <QImage>

// The colours of one version of the picture.
struct Palette
{
    QColor boxFront;
    QColor boxSide;
    QColor boxInside;
    QColor flap;
    QColor outline;
    QColor discSheen[4]; // tints that run round the disc
    QColor discEdge;
};

// The dialog icons: a cardboard box with a silver disc.
extern const Palette cardboard;
// The application icon: a blue box with a golden disc.
extern const Palette blueBox;

// An open box with a compact disc in front of it, size by size pixels, on a
// transparent background (QImage::Format_ARGB32).
QImage paintPackage(int size, const Palette &palette);

#endif // ARTWORK_H
