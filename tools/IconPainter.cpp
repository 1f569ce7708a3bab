/*
 * Paints the program's own icons by recipe name into transparent images. Two tables map names to
 * painting functions: unit recipes draw a square design on a 16 x 16 grid that Draw scales and
 * centres to the list size, and pixel recipes draw in the list's real pixels and receive the size
 * to lay themselves out. Draw looks a name up in the pixel table first, then the unit table, and
 * reports an unknown name through error. Recipes take their options as manifest words, read
 * through Hex, IntArg and Has, which fall back to defaults on missing or malformed words; FitText
 * sizes label text to a box in device pixels for both kinds.
 */
#include "tools/IconPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace IconPainter {

namespace {

using Args = QStringList;

// Prepends '#', so "2f6fb5" reads as #2f6fb5; an empty, missing or unreadable word gives the
// fallback.
QColor Hex(const QString& text, QColor fallback = QColor(0x2f, 0x6f, 0xb5))
{
    const QColor colour(QLatin1Char('#') + text);
    return colour.isValid() ? colour : fallback;
}

int IntArg(const Args& args, int index, int fallback)
{
    bool ok = false;
    // A missing index leaves ok false, so both a missing word and a non-number give the fallback:
    // IntArg({"x"}, 0, 4) is 4.
    const int value = index < args.size() ? args[index].toInt(&ok) : fallback;
    return ok ? value : fallback;
}

bool Has(const Args& args, const char* word)
{
    // Matches the whole word at any position, including words that a recipe also reads as values.
    return args.contains(QLatin1String(word));
}

QFont LabelFont(qreal pixelSize, bool condensed = true)
{
    QFont font(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The size is rounded to whole pixels and kept at least 1; hinting is off so glyphs scale
    // evenly.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Text centred in a box, at the largest size up to `maxPixels` (in device pixels) that fits.
void FitText(QPainter& p, const QRectF& box, const QString& text, QColor colour, qreal maxUnits)
{
    // m11 is the horizontal scale of the unit grid: 2 for a 32 px list, 1 for pixel recipes, which
    // draw without a transform.
    const qreal scale = p.worldTransform().m11();
    qreal pixels = maxUnits * scale;
    QFont font = LabelFont(pixels);
    // Shrinks by half a pixel until the text width fits the box and 80 % of the line height fits
    // its height; a start of 9 units on a 32 px list is 18 px. The last size tried is 4.5, rounded
    // to 5 px, and that font is kept when nothing fits; a start of 4 px or less is used unchanged.
    while (pixels > 4) {
        font = LabelFont(pixels);
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(text) <= box.width() * scale && metrics.height() * 0.8 <= box.height() * scale)
            break;
        pixels -= 0.5;
    }
    p.save();
    // Draw in device pixels so the font size is exact.
    const QTransform t = p.worldTransform();
    // The box is mapped with the saved transform, so the text lands in the same place while the
    // font is not scaled a second time.
    p.resetTransform();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(t.mapRect(box), Qt::AlignCenter, text);
    // Brings back the transform, font and pen for the recipe's later drawing.
    p.restore();
}

// ---- square recipes, on a 16 x 16 unit grid -------------------------------------------------

void Radar(QPainter& p, const Args& a)
{
    const QColor base = Hex(a.value(0), QColor(0x2e, 0x9e, 0x44));
    const bool tiny = Has(a, "tiny");
    const QPointF c(8, 8);
    // "tiny" shrinks the radius from 7.2 to 4.8 units around the same centre.
    const qreal r = tiny ? 4.8 : 7.2;
    QRadialGradient fill(c, r);
    fill.setColorAt(0, base.darker(180));
    fill.setColorAt(1, base.darker(300));
    p.setPen(QPen(base.darker(150), 0.8));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(base.lighter(130), 0.5));
    p.drawEllipse(c, r * 0.62, r * 0.62);
    p.drawEllipse(c, r * 0.28, r * 0.28);
    // The sweep: a fading wedge behind the beam.
    QPainterPath wedge;
    wedge.moveTo(c);
    // Qt angles run counter-clockwise from three o'clock: the wedge covers 45 to 95 degrees, on
    // the far side of the beam drawn at 45 degrees.
    wedge.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45, 50);
    wedge.closeSubpath();
    QColor glow = base.lighter(170);
    glow.setAlpha(150);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawPath(wedge);
    p.setPen(QPen(base.lighter(200), 0.9, Qt::SolidLine, Qt::RoundCap));
    // 0.7071 is cos 45 degrees; y is negated because the grid's y grows downward.
    p.drawLine(c, c + QPointF(r * 0.7071, -r * 0.7071));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf0, 0x80));
    // The blip's radius is r * 0.13 plus half a unit, so it stays visible at the tiny size.
    p.drawEllipse(c + QPointF(-r * 0.35, r * 0.3), r * 0.13 + 0.5, r * 0.13 + 0.5);
}

void Os(QPainter& p, const Args& a)
{
    const QColor colour = Hex(a.value(0));
    // Every word after the colour is the label, joined by single blanks.
    const QString text = a.mid(1).join(QLatin1Char(' '));
    const QRectF frame(1, 1.5, 14, 13);
    p.setPen(QPen(colour.darker(160), 0.8));
    QLinearGradient body(frame.topLeft(), frame.bottomLeft());
    body.setColorAt(0, colour.lighter(115));
    body.setColorAt(1, colour.darker(115));
    p.setBrush(body);
    p.drawRoundedRect(frame, 1.5, 1.5);
    // Title bar of the window.
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(170));
    p.drawRect(QRectF(1.4, 1.9, 13.2, 2.4));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(13, 3.1), 0.6, 0.6);
    // One or two characters may grow to 9 units and longer labels to 7, before FitText shrinks
    // them to fit.
    FitText(p, QRectF(1.5, 4.6, 13, 9.6), text, Qt::white, text.size() <= 2 ? 9 : 7);
}

void Label(QPainter& p, const Args& a)
{
    // One neutral style for every maker: a grey tag with the maker's initials.
    const QRectF tag(0.5, 3, 15, 10);
    p.setPen(QPen(QColor(0x6b, 0x7b, 0x8c), 0.8));
    QLinearGradient fill(tag.topLeft(), tag.bottomLeft());
    fill.setColorAt(0, QColor(0xf4, 0xf6, 0xf8));
    fill.setColorAt(1, QColor(0xd0, 0xd8, 0xe0));
    p.setBrush(fill);
    p.drawRoundedRect(tag, 2, 2);
    // All words form the label; this recipe takes no colour.
    const QString text = a.join(QLatin1Char(' '));
    FitText(p, tag.adjusted(0.8, 0.5, -0.8, -0.5), text, QColor(0x1f, 0x2f, 0x3f), text.size() <= 2 ? 8.5 : 7);
}

void ProgressFrame(QPainter& p, const QRectF& box)
{
    p.setPen(QPen(QColor(0x5a, 0x6a, 0x7a), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(box);
}

void PBar(QPainter& p, const Args& a)
{
    // Out-of-range percentages are clamped, and a missing one draws an empty bar.
    const int percent = std::clamp(IntArg(a, 0, 0), 0, 100);
    // The opacity stays set for the rest of this picture; each Draw call uses a new painter, so it
    // reaches no other picture.
    if (Has(a, "fade"))
        p.setOpacity(0.45);
    const QRectF box(0.5, 4.5, 15, 7);
    ProgressFrame(p, box);
    if (percent > 0) {
        // Inset 0.8 units inside the frame: 50 % fills (15 - 1.6) * 0.5 = 6.7 units.
        const QRectF done(box.left() + 0.8, box.top() + 0.8, (box.width() - 1.6) * percent / 100.0, box.height() - 1.6);
        QLinearGradient fill(done.topLeft(), done.bottomLeft());
        fill.setColorAt(0, QColor(0x7c, 0xd8, 0x7e));
        fill.setColorAt(1, QColor(0x2e, 0x8b, 0x30));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRect(done);
    }
}

void ProgBar(QPainter& p, const Args& a)
{
    // Zero to four of the four segments are lit.
    const int filled = std::clamp(IntArg(a, 0, 0), 0, 4);
    const QRectF box(0.5, 5, 15, 6);
    ProgressFrame(p, box);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i < filled ? QColor(0x3a, 0x7f, 0xd5) : QColor(0xd8, 0xdd, 0xe3));
        // Segments step 3.35 units; the last ends at 1.5 + 3 * 3.35 + 2.85 = 14.4, inside the
        // frame's right edge at 15.5.
        p.drawRect(QRectF(1.5 + i * 3.35, 6, 2.85, 4));
    }
}

void Busy(QPainter& p, const Args& a)
{
    // Eight dots on a ring; the lead dot moves one place per frame, the ones behind it fade.
    const int frame = ((IntArg(a, 0, 0) % 8) + 8) % 8;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        // How many places dot i trails the lead dot, in the same 0 to 7 range.
        const int behind = ((frame - i) % 8 + 8) % 8;
        // Dot 0 sits at twelve o'clock; with y growing downward, higher i runs clockwise.
        const double angle = (i * 45.0 - 90.0) * M_PI / 180.0;
        const QPointF at(8 + 5.2 * std::cos(angle), 8 + 5.2 * std::sin(angle));
        QColor colour(0x2f, 0x6f, 0xb5);
        // Each place behind the lead drops alpha by 40, floored at 50: 255, 215, 175, 135, 95, 55,
        // then 50 for places 6 and 7.
        colour.setAlpha(std::max(50, 255 - behind * 40));
        p.setBrush(colour);
        p.drawEllipse(at, behind == 0 ? 1.7 : 1.35, behind == 0 ? 1.7 : 1.35);
    }
}

// Takes no options; the hem is a zigzag of straight lines along the bottom edge.
void Ghost(QPainter& p, const Args&)
{
    QPainterPath body;
    body.moveTo(3, 15);
    body.lineTo(3, 7);
    body.cubicTo(3, 0.5, 13, 0.5, 13, 7);
    body.lineTo(13, 15);
    body.lineTo(11, 13.3);
    body.lineTo(9.3, 15);
    body.lineTo(8, 13.3);
    body.lineTo(6.7, 15);
    body.lineTo(5, 13.3);
    body.closeSubpath();
    p.setPen(QPen(QColor(0x70, 0x78, 0x88), 0.8));
    p.setBrush(QColor(0xf4, 0xf6, 0xfb));
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x40));
    p.drawEllipse(QPointF(6.3, 6.5), 1, 1.3);
    p.drawEllipse(QPointF(9.7, 6.5), 1, 1.3);
    p.drawEllipse(QPointF(8, 9.8), 0.9, 1.1);
}

void Headstone(QPainter& p, const Args&)
{
    QPainterPath stone;
    stone.moveTo(3.5, 14);
    stone.lineTo(3.5, 6);
    stone.cubicTo(3.5, 1.2, 12.5, 1.2, 12.5, 6);
    stone.lineTo(12.5, 14);
    stone.closeSubpath();
    QLinearGradient fill(3.5, 0, 12.5, 0);
    fill.setColorAt(0, QColor(0xb8, 0xbc, 0xc2));
    fill.setColorAt(1, QColor(0x80, 0x86, 0x8e));
    p.setPen(QPen(QColor(0x50, 0x56, 0x5e), 0.8));
    p.setBrush(fill);
    p.drawPath(stone);
    p.setPen(QPen(QColor(0x50, 0x56, 0x5e), 0.9));
    p.drawLine(QPointF(8, 4.5), QPointF(8, 10));
    p.drawLine(QPointF(6, 6.5), QPointF(10, 6.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4c, 0x9a, 0x3c));
    p.drawRect(QRectF(1, 14, 14, 1.6));
}

void Honeycomb(QPainter& p, const Args&)
{
    // Flat-topped hexagons, with the first corner at 0 degrees.
    auto hex = [&](QPointF c, qreal r) {
        QPolygonF poly;
        for (int i = 0; i < 6; ++i) {
            const double angle = (60.0 * i) * M_PI / 180.0;
            poly << QPointF(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        }
        p.drawPolygon(poly);
    };
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x08), 0.7));
    p.setBrush(QColor(0xf5, 0xb8, 0x2e));
    const qreal r = 3.1;
    // Columns are 1.5 * r = 4.65 apart and cells in a column sit 2.7 apart vertically from the
    // neighbouring column, about r * sqrt(3) / 2, so the cells meet edge to edge.
    hex(QPointF(4.2, 5), r);
    hex(QPointF(8.85, 2.3), r);
    hex(QPointF(8.85, 7.7), r);
    hex(QPointF(13.5, 5), r);
    hex(QPointF(4.2, 10.4), r);
    hex(QPointF(13.5, 10.4), r);
    hex(QPointF(8.85, 13.1), r);
}

void Barrier(QPainter& p, const Args&)
{
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
    p.drawLine(QPointF(3.5, 8), QPointF(2.5, 15));
    p.drawLine(QPointF(12.5, 8), QPointF(13.5, 15));
    const QRectF board(0.5, 4, 15, 5.5);
    p.save();
    // Stripes run from x = -8 to past the right edge; the clip cuts them to the board, and the
    // restore drops the clip before the outline.
    p.setClipRect(board);
    p.fillRect(board, Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0x7a, 0x10));
    for (int i = -2; i < 6; ++i) {
        QPolygonF stripe;
        const qreal x = i * 4.0;
        // Each stripe is 2 units wide, leans 5.5 units to the right across the board's height and
        // repeats every 4 units.
        stripe << QPointF(x, 9.5) << QPointF(x + 2, 9.5) << QPointF(x + 7.5, 4) << QPointF(x + 5.5, 4);
        p.drawPolygon(stripe);
    }
    p.restore();
    p.setPen(QPen(QColor(0x60, 0x40, 0x20), 0.7));
    p.setBrush(Qt::NoBrush);
    p.drawRect(board);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd0, 0x20));
    p.drawEllipse(QPointF(3, 2.5), 1.3, 1.3);
    p.drawEllipse(QPointF(13, 2.5), 1.3, 1.3);
}

void Battery(QPainter& p, const Args&)
{
    const QRectF body(0.8, 4.5, 10, 7);
    p.setPen(QPen(QColor(0x30, 0x40, 0x30), 0.8));
    p.setBrush(QColor(0xf0, 0xf0, 0xf0));
    p.drawRoundedRect(body, 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0xb0, 0x44));
    // The charge fill is inset 3 units on the right against 1 on the other sides, leaving part of
    // the cell empty.
    p.drawRect(body.adjusted(1, 1, -3, -1));
    p.setBrush(QColor(0x30, 0x40, 0x30));
    p.drawRect(QRectF(10.8, 6.5, 1.2, 3));
    // The plug: a cable to a two-pin plug.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(12, 8), QPointF(13, 8));
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRectF(13, 6.3, 1.8, 3.4));
    p.drawLine(QPointF(14.8, 7), QPointF(15.8, 7));
    p.drawLine(QPointF(14.8, 9), QPointF(15.8, 9));
    p.setPen(QPen(Qt::white, 0.8));
    p.drawLine(QPointF(5, 6), QPointF(4, 8.2));
    p.drawLine(QPointF(4, 8.2), QPointF(5.8, 8.2));
    p.drawLine(QPointF(5.8, 8.2), QPointF(4.8, 10.2));
}

void Screen(QPainter& p, const QRectF& r, qreal radius = 0.6)
{
    QLinearGradient glass(r.topLeft(), r.bottomRight());
    glass.setColorAt(0, QColor(0x9c, 0xd0, 0xff));
    glass.setColorAt(1, QColor(0x2a, 0x6c, 0xc0));
    // Leaves the pen off, so the buttons and keys Smartphone and KeyPhone draw right after have no
    // outline.
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRoundedRect(r, radius, radius);
}

void Laptop(QPainter& p, const Args&)
{
    p.setPen(QPen(QColor(0x40, 0x44, 0x4c), 0.8));
    p.setBrush(QColor(0x5c, 0x62, 0x6c));
    p.drawRoundedRect(QRectF(2.5, 2, 11, 8.5), 0.8, 0.8);
    Screen(p, QRectF(3.5, 3, 9, 6.5));
    QPolygonF base;
    base << QPointF(2.5, 10.5) << QPointF(13.5, 10.5) << QPointF(15.5, 13.5) << QPointF(0.5, 13.5);
    p.setPen(QPen(QColor(0x50, 0x54, 0x5c), 0.8));
    p.setBrush(QColor(0xc4, 0xc8, 0xd0));
    p.drawPolygon(base);
}

void Switch(QPainter& p, const Args&)
{
    const QRectF box(0.5, 5, 15, 6.5);
    p.setPen(QPen(QColor(0x2a, 0x3a, 0x50), 0.8));
    p.setBrush(QColor(0x5a, 0x7a, 0xa0));
    p.drawRoundedRect(box, 0.8, 0.8);
    p.setPen(Qt::NoPen);
    // Six ports 2.25 units apart, each with a status light above it that alternates between two
    // colours.
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(0x1a, 0x22, 0x2c));
        p.drawRect(QRectF(1.6 + i * 2.25, 8, 1.7, 2.4));
        p.setBrush(i % 2 == 0 ? QColor(0x60, 0xf0, 0x60) : QColor(0xf0, 0xc0, 0x40));
        p.drawRect(QRectF(1.9 + i * 2.25, 6.2, 1.1, 0.9));
    }
}

void Router(QPainter& p, const Args&)
{
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 8), QPointF(2.5, 1.5));
    p.drawLine(QPointF(12, 8), QPointF(13.5, 1.5));
    const QRectF box(0.8, 8, 14.4, 5.5);
    p.setPen(QPen(QColor(0x2a, 0x3a, 0x50), 0.8));
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0x80, 0x9a, 0xb8));
    fill.setColorAt(1, QColor(0x40, 0x58, 0x78));
    p.setBrush(fill);
    p.drawRoundedRect(box, 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x60, 0xf0, 0x60));
    // Four lights 2.6 units apart along the box.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(4 + i * 2.6, 10.8), 0.6, 0.6);
}

void Handset(QPainter& p, const QRectF& body, QColor shell)
{
    p.setPen(QPen(shell.darker(170), 0.8));
    p.setBrush(shell);
    // The outline is a darker shade of the shell colour.
    p.drawRoundedRect(body, 1.5, 1.5);
}

void Smartphone(QPainter& p, const Args&)
{
    Handset(p, QRectF(4, 0.8, 8, 14.4), QColor(0x40, 0x44, 0x4c));
    Screen(p, QRectF(5, 2.5, 6, 9.8), 0.3);
    p.setBrush(QColor(0xa0, 0xa4, 0xac));
    p.drawEllipse(QPointF(8, 13.6), 0.7, 0.7);
}

void KeyPhone(QPainter& p, const Args&)
{
    Handset(p, QRectF(3.5, 0.8, 9, 14.4), QColor(0x2a, 0x2c, 0x30));
    Screen(p, QRectF(4.6, 2, 6.8, 5.2), 0.3);
    p.setBrush(QColor(0xc8, 0xcc, 0xd4));
    // A grid of three rows of four keys, 1.75 units apart across and 1.9 down.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(4.7 + col * 1.75, 8.4 + row * 1.9, 1.2, 1.2));
}

void Tablet(QPainter& p, const Args& a)
{
    // "dark" changes only the shell colour; the screen stays the same.
    const bool dark = Has(a, "dark");
    Handset(p, QRectF(1.8, 1.2, 12.4, 13.6), dark ? QColor(0x28, 0x28, 0x2c) : QColor(0xd8, 0xdc, 0xe2));
    Screen(p, QRectF(3.2, 2.6, 9.6, 10.8), 0.3);
}

void AllInOne(QPainter& p, const Args&)
{
    p.setPen(QPen(QColor(0x70, 0x74, 0x7c), 0.8));
    p.setBrush(QColor(0xe0, 0xe3, 0xe8));
    p.drawRoundedRect(QRectF(1, 1, 14, 10.5), 1, 1);
    Screen(p, QRectF(2, 2, 12, 7.4), 0.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb0, 0xb4, 0xbc));
    QPolygonF stand;
    stand << QPointF(6.5, 11.5) << QPointF(9.5, 11.5) << QPointF(10.5, 14) << QPointF(5.5, 14);
    p.drawPolygon(stand);
    p.drawRect(QRectF(4, 14, 8, 1));
}

void Board(QPainter& p, const Args& a)
{
    // The colour word is optional; Nic passes its own.
    const QColor colour = Hex(a.value(0), QColor(0x2e, 0x8b, 0x57));
    const QRectF pcb(1, 2.5, 14, 11);
    p.setPen(QPen(colour.darker(170), 0.8));
    p.setBrush(colour);
    p.drawRoundedRect(pcb, 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x22, 0x22, 0x26));
    p.drawRect(QRectF(5, 5.5, 4.5, 4.5));
    p.setBrush(QColor(0xc8, 0xcc, 0xd2));
    p.drawRect(QRectF(11, 4.5, 3, 3));
    p.drawRect(QRectF(11, 8.5, 3, 3));
    p.setBrush(QColor(0xe8, 0xc0, 0x40));
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(2.5 + i * 1.4, 3.2, 0.8, 0.9));
    p.setBrush(QColor(0xf0, 0xe8, 0xd0));
    p.drawEllipse(QPointF(2.4, 12.2), 0.6, 0.6);
}

void Chip(QPainter& p, const Args&)
{
    p.setPen(QPen(QColor(0xb0, 0xa0, 0x60), 0.8));
    // Four pins on each side, 1.9 units apart from 5.2.
    for (int i = 0; i < 4; ++i) {
        const qreal at = 5.2 + i * 1.9;
        p.drawLine(QPointF(at, 1.5), QPointF(at, 4));
        p.drawLine(QPointF(at, 12), QPointF(at, 14.5));
        p.drawLine(QPointF(1.5, at), QPointF(4, at));
        p.drawLine(QPointF(12, at), QPointF(14.5, at));
    }
    p.setPen(QPen(QColor(0x10, 0x10, 0x14), 0.8));
    p.setBrush(QColor(0x34, 0x38, 0x40));
    p.drawRoundedRect(QRectF(3.8, 3.8, 8.4, 8.4), 0.8, 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9a, 0xa0, 0xaa));
    p.drawRect(QRectF(6, 6, 4, 4));
}

void Ram(QPainter& p, const Args&)
{
    const QRectF stick(0.5, 4.5, 15, 7);
    p.setPen(QPen(QColor(0x1a, 0x50, 0x20), 0.8));
    p.setBrush(QColor(0x2e, 0x8b, 0x40));
    p.drawRect(stick);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x24));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(1.5 + i * 3.5, 5.5, 2.6, 3.6));
    p.setBrush(QColor(0xe0, 0xb8, 0x30));
    p.drawRect(QRectF(1, 10, 14, 1.2));
    p.setBrush(Qt::transparent);
    // Clear makes the covered pixels transparent whatever the brush, cutting the notch through the
    // contact strip; the mode is set back at once so later shapes blend normally.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRect(QRectF(7.3, 10, 1, 1.6));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Thermometer(QPainter& p, const Args&)
{
    p.setPen(QPen(QColor(0x50, 0x50, 0x58), 0.8));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6.4, 1, 3.2, 11), 1.6, 1.6);
    p.setBrush(QColor(0xd8, 0x20, 0x20));
    p.drawEllipse(QPointF(8, 12.5), 2.6, 2.6);
    p.setPen(Qt::NoPen);
    // The column has no outline and overlaps the bulb, joining the tube to it.
    p.drawRect(QRectF(7.3, 5, 1.4, 7));
    p.setPen(QPen(QColor(0x50, 0x50, 0x58), 0.6));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(9.6, 2.8 + i * 2), QPointF(11, 2.8 + i * 2));
}

void Power(QPainter& p, const Args&)
{
    p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the arc starts at 130 and runs 280 degrees to 50,
    // leaving an 80-degree gap at twelve o'clock for the stroke.
    p.drawArc(QRectF(2.5, 3, 11, 11), (90 + 40) * 16, (360 - 80) * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
}

void Nic(QPainter& p, const Args&)
{
    // The card body is Board with a fixed colour; the socket is painted over its left edge.
    Board(p, {QStringLiteral("2e7b57")});
    // The network socket on the card's edge.
    p.setPen(QPen(QColor(0x60, 0x64, 0x6c), 0.6));
    p.setBrush(QColor(0xd8, 0xdc, 0xe2));
    p.drawRect(QRectF(0.4, 5.5, 4.6, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x24));
    p.drawRect(QRectF(1.2, 6.6, 3, 2.8));
}

void Threads(QPainter& p, const Args& a)
{
    const bool queue = Has(a, "queue");
    const bool free = Has(a, "free");
    for (int i = 0; i < 3; ++i) {
        // "free" draws wider empty bars from x = 2.5; otherwise the bars start at 4.5 to leave
        // room for the arrow at the left, and "queue" picks the other colours.
        const QRectF bar(free ? 2.5 : 4.5, 2.5 + i * 4, free ? 11 : 9.5, 3);
        if (free) {
            p.setPen(QPen(QColor(0x60, 0x90, 0x60), 0.8));
            p.setBrush(Qt::white);
        } else {
            p.setPen(QPen(queue ? QColor(0x60, 0x64, 0x6c) : QColor(0x1e, 0x70, 0x28), 0.8));
            p.setBrush(queue ? QColor(0xb8, 0xbc, 0xc4) : QColor(0x48, 0xc0, 0x50));
        }
        p.drawRoundedRect(bar, 0.8, 0.8);
    }
    if (!free) {
        p.setPen(Qt::NoPen);
        p.setBrush(queue ? QColor(0x40, 0x60, 0xa0) : QColor(0xf0, 0xa0, 0x20));
        QPolygonF arrow;
        arrow << QPointF(0.5, 5) << QPointF(3.5, 8) << QPointF(0.5, 11);
        p.drawPolygon(arrow);
    }
}

void Broom(QPainter& p, const Args& a)
{
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x2a), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13.5, 1), QPointF(7, 8.5));
    QPolygonF bristles;
    bristles << QPointF(6, 7.2) << QPointF(8.6, 9.6) << QPointF(5.5, 15) << QPointF(0.8, 10.5);
    p.setPen(QPen(QColor(0x9a, 0x7a, 0x10), 0.7));
    p.setBrush(QColor(0xf0, 0xc8, 0x40));
    p.drawPolygon(bristles);
    p.setPen(QPen(QColor(0x9a, 0x7a, 0x10), 0.5));
    p.drawLine(QPointF(3, 12.5), QPointF(7, 8.5));
    p.drawLine(QPointF(4.5, 14), QPointF(7.8, 9));
    // "arrow" adds an arrow at the lower right.
    if (Has(a, "arrow")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x6f, 0xb5));
        QPolygonF arrow;
        arrow << QPointF(10, 10.5) << QPointF(13, 10.5) << QPointF(13, 9) << QPointF(15.8, 12)
              << QPointF(13, 15) << QPointF(13, 13.5) << QPointF(10, 13.5);
        p.drawPolygon(arrow);
    }
}

void Arrow(QPainter& p, bool up, QColor colour)
{
    QPolygonF shape;
    // Both arrows keep the shaft between x = 6 and 10 and stay above y = 11, the top of the tray.
    if (up)
        shape << QPointF(8, 1) << QPointF(13.5, 6.5) << QPointF(10, 6.5) << QPointF(10, 11) << QPointF(6, 11)
              << QPointF(6, 6.5) << QPointF(2.5, 6.5);
    else
        shape << QPointF(8, 11) << QPointF(13.5, 5.5) << QPointF(10, 5.5) << QPointF(10, 1) << QPointF(6, 1)
              << QPointF(6, 5.5) << QPointF(2.5, 5.5);
    p.setPen(QPen(colour.darker(160), 0.8));
    p.setBrush(colour);
    p.drawPolygon(shape);
    // The tray the arrow leaves or reaches.
    p.setPen(QPen(QColor(0x50, 0x58, 0x60), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF tray;
    tray << QPointF(1.5, 11) << QPointF(1.5, 14.5) << QPointF(14.5, 14.5) << QPointF(14.5, 11);
    // A polyline, not a polygon, so the tray stays open at the top.
    p.drawPolyline(tray);
}

void Upload(QPainter& p, const Args&)
{
    Arrow(p, true, QColor(0x3c, 0xb0, 0x44));
}

void Download(QPainter& p, const Args&)
{
    Arrow(p, false, QColor(0x2f, 0x80, 0xd0));
}

void Lifebuoy(QPainter& p, const Args& a)
{
    // "soft" lowers the opacity for the whole picture.
    if (Has(a, "soft"))
        p.setOpacity(0.7);
    const QPointF c(8, 8);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i % 2 == 0 ? QColor(0xe0, 0x30, 0x30) : QColor(0xf8, 0xf8, 0xf8));
        // Four quarter pies alternate between two colours, the first starting at 45 degrees.
        p.drawPie(QRectF(1, 1, 14, 14), (45 + i * 90) * 16, 90 * 16);
    }
    // Clear punches the hole through the pies to transparent; both rings are then outlined.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawEllipse(c, 3.6, 3.6);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x80, 0x30, 0x30), 0.7));
    p.drawEllipse(c, 7, 7);
    p.drawEllipse(c, 3.6, 3.6);
}

void Line(QPainter& p, const Args&)
{
    QLinearGradient fade(1, 0, 15, 0);
    fade.setColorAt(0, QColor(0x90, 0x98, 0xa0, 0));
    fade.setColorAt(0.5, QColor(0x90, 0x98, 0xa0, 200));
    fade.setColorAt(1, QColor(0x90, 0x98, 0xa0, 0));
    // Alpha runs 0, 200, 0 along the line, so both ends fade out.
    p.fillRect(QRectF(1, 7.5, 14, 1), fade);
}

void Share(QPainter& p, const Args&)
{
    const QPointF a(3.5, 8), b(12, 3.5), c(12, 12.5);
    p.setPen(QPen(QColor(0x2f, 0x6f, 0xb5), 1.2));
    p.drawLine(a, b);
    p.drawLine(a, c);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6f, 0xb5));
    for (const QPointF& dot : {a, b, c})
        p.drawEllipse(dot, 2.4, 2.4);
}

void Beaker(QPainter& p, const Args&)
{
    QPainterPath flask;
    flask.moveTo(6, 1.5);
    flask.lineTo(10, 1.5);
    flask.lineTo(10, 6);
    flask.lineTo(14.5, 14.5);
    flask.lineTo(1.5, 14.5);
    flask.lineTo(6, 6);
    flask.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x60, 0xc0, 0xf0, 200));
    p.save();
    // The liquid is the flask shape clipped to its part below y = 9.5; the outline is drawn after
    // the restore, without the clip.
    p.setClipRect(QRectF(0, 9.5, 16, 7));
    p.drawPath(flask);
    p.restore();
    p.setPen(QPen(QColor(0x40, 0x50, 0x60), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flask);
    p.drawLine(QPointF(5, 1.5), QPointF(11, 1.5));
}

void Wifi(QPainter& p, const Args& a)
{
    const QColor blue(0x2f, 0x6f, 0xb5);
    // "zone" adds a disc behind the arcs.
    if (Has(a, "zone")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc8, 0xe0, 0xff));
        p.drawEllipse(QPointF(8, 8), 7.5, 7.5);
    }
    p.setPen(QPen(blue, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF c(8, 13);
    // Each arc spans 90 degrees about twelve o'clock around the dot at (8, 13); the arcs of radius
    // 3.3 and 6.3 are always drawn, the one of 9.3 only without "zone".
    for (qreal r : {3.3, 6.3, 9.3})
        if (r < 9 || !Has(a, "zone"))
            p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawEllipse(c, 1.4, 1.4);
}

void SecurityCam(QPainter& p, const Args&)
{
    // A wall camera: mount at the right, a body pointing down-left, a lens.
    p.setPen(QPen(QColor(0x50, 0x54, 0x5c), 0.8));
    p.setBrush(QColor(0x90, 0x96, 0xa0));
    p.drawRect(QRectF(13, 2, 2.2, 6));
    p.drawLine(QPointF(13, 5), QPointF(10.5, 7.5));
    p.save();
    p.translate(7, 7);
    // The body and lens are drawn in a frame turned 25 degrees about (7, 7); the lens sits past
    // the body's left end at x = -6.
    p.rotate(25);
    p.setBrush(QColor(0xf0, 0xf2, 0xf4));
    p.drawRoundedRect(QRectF(-6, -2.8, 10, 5.6), 1, 1);
    p.setBrush(QColor(0x20, 0x28, 0x38));
    p.drawRect(QRectF(-7.2, -2.2, 1.6, 4.4));
    // restore returns to the plain grid before the light is drawn.
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe0, 0x30, 0x30));
    p.drawEllipse(QPointF(8.5, 9), 0.7, 0.7);
}

void Hand(QPainter& p, const Args&)
{
    // A pointing hand, index finger up; the tip is the cursor's hot spot at the top left area.
    QPainterPath hand;
    hand.moveTo(5.2, 1.8);
    hand.cubicTo(5.2, 0.6, 7.2, 0.6, 7.2, 1.8);
    hand.lineTo(7.2, 6.6);
    hand.cubicTo(7.4, 5.6, 9.2, 5.6, 9.2, 6.8);
    hand.cubicTo(9.4, 6, 11.2, 6, 11.2, 7.2);
    hand.cubicTo(11.4, 6.6, 13.2, 6.6, 13.2, 7.8);
    hand.lineTo(13.2, 11);
    hand.cubicTo(13.2, 13.2, 12, 14.8, 10.5, 14.8);
    hand.lineTo(6.6, 14.8);
    hand.cubicTo(5.6, 14.8, 5, 14, 4.2, 13);
    hand.lineTo(1.6, 9.6);
    hand.cubicTo(0.9, 8.6, 2.1, 7.5, 3.1, 8.4);
    hand.lineTo(5.2, 10.2);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.setPen(QPen(Qt::black, 0.45));
    p.drawLine(QPointF(9.2, 6.8), QPointF(9.2, 9.2));
    p.drawLine(QPointF(11.2, 7.2), QPointF(11.2, 9.4));
    p.drawLine(QPointF(7.2, 6.6), QPointF(7.2, 9));
}

void Explore(QPainter& p, const Args&)
{
    // A magnifying glass over a small network of three linked machines.
    const QPointF a(3.5, 12.5), b(8, 9.5), c(12.5, 12.5);
    p.setPen(QPen(QColor(0x70, 0x78, 0x80), 0.7));
    p.drawLine(a, b);
    p.drawLine(b, c);
    p.setPen(QPen(QColor(0x30, 0x50, 0x80), 0.5));
    p.setBrush(QColor(0x6a, 0xa8, 0xe8));
    for (const QPointF& node : {a, b, c})
        p.drawRoundedRect(QRectF(node.x() - 1.6, node.y() - 1.2, 3.2, 2.4), 0.4, 0.4);
    p.setPen(QPen(QColor(0x6a, 0x4a, 0x2a), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.2, 6.2), QPointF(14.5, 10.5));
    p.setPen(QPen(QColor(0x50, 0x58, 0x60), 1));
    p.setBrush(QColor(0xd8, 0xec, 0xff, 110));
    // The lens fill has alpha 110, so the network shows through it.
    p.drawEllipse(QPointF(7, 3.8 + 0.2), 3.6, 3.6);
}

void PlainFlag(QPainter& p, const Args&)
{
    p.setPen(QPen(QColor(0x80, 0x88, 0x90), 0.8));
    p.setBrush(QColor(0xf0, 0xf2, 0xf4));
    p.drawRect(QRectF(0.5, 2.5, 15, 10));
}

// ---- pixel recipes, drawn at the list's own size ----------------------------------------------

void Square(QPainter& p, QSize size, const Args& a)
{
    // Side defaults to 4 and is kept between 1 and the shorter side: a 4 px square in a 16 x 16
    // list starts at (6, 6).
    const int side = std::clamp(IntArg(a, 0, 4), 1, std::min(size.width(), size.height()));
    QColor colour = Hex(a.value(1), Qt::white);
    colour.setAlpha(std::clamp(IntArg(a, 2, 255), 0, 255));
    // Antialiasing is off so the square covers whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side), colour);
}

void Outline(QPainter& p, QSize size, const Args& a)
{
    const QColor colour = Hex(a.value(0), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect box(0, 0, size.width(), size.height());
    if (Has(a, "fill"))
        p.fillRect(box, colour);
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    // A 1 px pen on drawRect covers one pixel past the width and height, so the box is shrunk by
    // one to keep the outline inside the picture.
    p.drawRect(box.adjusted(0, 0, -1, -1));
}

void Pipe(QPainter& p, QSize size, const Args& a)
{
    // Joins a row's address to its neighbours: a stub to the address, and up and/or down.
    const QString shape = a.value(0);
    const int x = size.width() / 2;
    const int mid = size.height() / 2;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0x80, 0x90, 0xa0), 1));
    // The stub runs from the centre to the right edge for every shape; a word that is none of the
    // three names draws only the stub.
    p.drawLine(x, mid, size.width() - 1, mid);
    // "top" and "straight" continue from the centre down to the bottom row.
    if (shape == QLatin1String("top") || shape == QLatin1String("straight"))
        p.drawLine(x, mid, x, size.height() - 1);
    // "bottom" and "straight" continue from the top row down to the centre.
    if (shape == QLatin1String("bottom") || shape == QLatin1String("straight"))
        p.drawLine(x, 0, x, mid);
}

void Globe(QPainter& p, QPointF c, qreal r, QColor colour)
{
    p.setPen(QPen(colour.darker(150), 0.8));
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(255, 255, 255, 190), 0.6));
    p.setBrush(Qt::NoBrush);
    // A narrow ellipse 0.45 * r wide serves as a meridian, and the line as the equator.
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
}

void Padlock(QPainter& p, QRectF body, QColor colour)
{
    p.setPen(QPen(colour.darker(170), 1.0));
    p.setBrush(Qt::NoBrush);
    const qreal w = body.width() * 0.55;
    // The shackle is the upper half of an ellipse 55 % as wide as the body, rising 0.75 of that
    // width above it.
    p.drawArc(QRectF(body.center().x() - w / 2, body.top() - w * 0.75, w, w * 1.5), 0, 180 * 16);
    p.setPen(QPen(colour.darker(170), 0.7));
    p.setBrush(colour);
    p.drawRect(body);
}

void Web(QPainter& p, QSize size, const Args& a)
{
    const QString kind = a.value(0);
    const bool gold = Has(a, "gold");
    const QColor globe = gold ? QColor(0xe0, 0xb0, 0x30) : QColor(0x3a, 0x80, 0xd0);
    const QColor lock = gold ? QColor(0xf0, 0xc0, 0x30) : QColor(0x9a, 0xa0, 0xa8);
    // Only x follows the list size; the y positions are fixed pixels.
    const qreal cx = size.width() / 2.0;
    if (kind == QLatin1String("http")) {
        Globe(p, QPointF(cx, size.height() / 2.0), 3.6, globe);
    } else if (kind == QLatin1String("https")) {
        Padlock(p, QRectF(cx - 3.2, 8, 6.4, 5), lock);
    } else {
        // Any other kind, none included, stacks a smaller globe above a padlock.
        Globe(p, QPointF(cx, 4.3), 3.4, globe);
        Padlock(p, QRectF(cx - 3.2, 11, 6.4, 4.8), lock);
    }
}

void Lonely(QPainter& p, QSize size, const Args& a)
{
    // The digit falls as the gap around an address grows; a bigger gap shows a bigger ring.
    const int digit = std::clamp(IntArg(a, 0, 7), 1, 7);
    // Digit 7 gives radius 1 px, digit 1 gives 1 + 6 * 0.45 = 3.7 px.
    const qreal r = 1.0 + (7 - digit) * 0.45;
    p.setPen(QPen(QColor(0x70, 0x7c, 0x8a), 0.8));
    p.setBrush(QColor(0xc0, 0xc8, 0xd2));
    p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), r, r);
}

void System(QPainter& p, QSize size, const Args& a)
{
    // A tag is taken from the last word only when there are at least two words, so a lone "64" is
    // the name.
    const QString tag = a.size() >= 2 ? a.last() : QString();
    const bool tagged = QStringList{"32", "64", "err", "busy", "off", "offred"}.contains(tag);
    const QString name = (tagged ? a.mid(0, a.size() - 1) : a).join(QLatin1Char(' '));
    QColor window(0x2f, 0x6f, 0xb5);
    // Unknown tags, "32", "64" and "err" keep the default window colour.
    if (tag == QLatin1String("off"))
        window = QColor(0x90, 0x94, 0x9a);
    else if (tag == QLatin1String("offred"))
        window = QColor(0xc0, 0x30, 0x30);
    else if (tag == QLatin1String("busy"))
        window = QColor(0xe0, 0xa0, 0x20);
    const QRectF glyph(0.5, 2.5, 11, 11);
    p.setPen(QPen(window.darker(160), 0.8));
    p.setBrush(window);
    p.drawRoundedRect(glyph, 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(window.darker(170));
    p.drawRect(QRectF(0.9, 2.9, 10.2, 2.2));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRect(QRectF(2, 6, 8, 6.2));
    const qreal textLeft = 13;
    // "32" and "64" reserve 8 px at the right edge for the tag text, narrowing the name's box.
    const qreal tagWidth = (tag == QLatin1String("32") || tag == QLatin1String("64")) ? 8 : 0;
    FitText(p, QRectF(textLeft, 1, size.width() - textLeft - tagWidth, 14), name, QColor(0x20, 0x28, 0x30), 10);
    if (tagWidth > 0)
        FitText(p, QRectF(size.width() - tagWidth, 8, tagWidth, 8), tag, QColor(0x60, 0x68, 0x70), 7);
    // "err" adds a badge with an exclamation mark over the window's lower right.
    if (tag == QLatin1String("err")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd0, 0x20, 0x20));
        p.drawEllipse(QPointF(9, 11.5), 3.3, 3.3);
        FitText(p, QRectF(6.5, 8.5, 5, 6), QStringLiteral("!"), Qt::white, 7);
    }
}

void PingScan(QPainter& p, QSize size, const Args& a)
{
    const int percent = std::clamp(IntArg(a, 0, 0), 0, 100);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    // Two pixels of margin: a 32 x 32 list gives radius 14.
    const qreal r = std::min(size.width(), size.height()) / 2.0 - 2;
    QRadialGradient fill(c, r);
    fill.setColorAt(0, QColor(0x1c, 0x50, 0x2a));
    fill.setColorAt(1, QColor(0x0a, 0x24, 0x12));
    p.setPen(QPen(QColor(0x40, 0x90, 0x50), 1.5));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x40, 0xa0, 0x50, 160), 1));
    for (qreal f : {0.33, 0.66})
        p.drawEllipse(c, r * f, r * f);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    if (percent > 0) {
        // The swept share of the network, clockwise from twelve o'clock.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x70, 0xf0, 0x80, 110));
        // The start is twelve o'clock and a negative span runs clockwise: 25 % gives -25 * 360 *
        // 16 / 100 = -1440, a quarter turn.
        p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 90 * 16, -percent * 360 * 16 / 100);
    }
    // The beam ends the swept share: 25 % gives 90 - 90 = 0 degrees, pointing to three o'clock;
    // sin is negated because y grows downward.
    const double angle = (90.0 - percent * 3.6) * M_PI / 180.0;
    p.setPen(QPen(QColor(0xb0, 0xff, 0xb0), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(r * std::cos(angle), -r * std::sin(angle)));
    FitText(p, QRectF(c.x() - 20, c.y() + r * 0.35, 40, 14), QString::number(percent) + QLatin1Char('%'),
            QColor(0xe0, 0xff, 0xe0), 12);
}

using UnitRecipe = std::function<void(QPainter&, const Args&)>;
using PixelRecipe = std::function<void(QPainter&, QSize, const Args&)>;

const QHash<QString, UnitRecipe>& UnitRecipes()
{
    // Built once on first use; the keys are the names that draw sources use, and "blank" leaves
    // the picture transparent.
    static const QHash<QString, UnitRecipe> recipes = {
        {"blank", [](QPainter&, const Args&) {}},
        {"radar", Radar}, {"os", Os}, {"label", Label}, {"pbar", PBar}, {"progbar", ProgBar}, {"busy", Busy},
        {"ghost", Ghost}, {"headstone", Headstone}, {"honeycomb", Honeycomb}, {"barrier", Barrier},
        {"battery", Battery}, {"laptop", Laptop}, {"switch", Switch}, {"router", Router},
        {"smartphone", Smartphone}, {"keyphone", KeyPhone}, {"tablet", Tablet}, {"allinone", AllInOne},
        {"board", Board}, {"chip", Chip}, {"ram", Ram}, {"thermometer", Thermometer}, {"power", Power},
        {"nic", Nic}, {"threads", Threads}, {"broom", Broom}, {"upload", Upload}, {"download", Download},
        {"lifebuoy", Lifebuoy}, {"line", Line}, {"share", Share}, {"beaker", Beaker}, {"wifi", Wifi},
        {"securitycam", SecurityCam}, {"hand", Hand}, {"explore", Explore}, {"plainflag", PlainFlag},
    };
    return recipes;
}

const QHash<QString, PixelRecipe>& PixelRecipes()
{
    static const QHash<QString, PixelRecipe> recipes = {
        {"square", Square}, {"outline", Outline}, {"pipe", Pipe}, {"web", Web},
        {"lonely", Lonely}, {"system", System}, {"pingscan", PingScan},
    };
    return recipes;
}

} // namespace

QImage Draw(const QString& recipe, const QStringList& arguments, QSize size, QString* error)
{
    // Painted premultiplied and converted to ARGB32 at the end, like the other sources.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The pixel table is searched first, so a name in both tables would draw as a pixel recipe.
    if (const auto pixel = PixelRecipes().find(recipe); pixel != PixelRecipes().end()) {
        (*pixel)(painter, size, arguments);
    } else if (const auto unit = UnitRecipes().find(recipe); unit != UnitRecipes().end()) {
        // Square designs on a 16-unit grid, centred in a list whose pictures are not square.
        const int side = std::min(size.width(), size.height());
        // A 32 x 16 list gives side 16, a shift of (8, 0) and scale 1; a 24 x 24 list gives scale
        // 1.5 and no shift.
        painter.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
        painter.scale(side / 16.0, side / 16.0);
        (*unit)(painter, arguments);
    } else {
        if (error)
            *error = QStringLiteral("unknown drawing \"%1\"").arg(recipe);
        // Returning ends the painter with it; the image is dropped and a null image returned.
        return {};
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QStringList Recipes()
{
    // Hash keys come in no fixed order, so the names are sorted for a stable list.
    QStringList names = UnitRecipes().keys() + PixelRecipes().keys();
    names.sort();
    return names;
}

} // namespace IconPainter
