#ifndef ICOFILE_H
#define ICOFILE_H

#include <QByteArray>
#include <QList>
#include <QImage>

// A Windows .ico file holding the images in the given order, each with 32
// bits per pixel in bitmap form: a 40-byte BITMAPINFOHEADER with the height
// doubled, the BGRA pixels bottom-up, then a 1-bit AND mask (rows padded to
// four bytes) with a bit set for each fully transparent pixel. The images
// must be square and at most 255 pixels wide.
QByteArray icoFile(const QList<QImage> &images);

#endif // ICOFILE_H
