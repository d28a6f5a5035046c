#pragma once

#include "preview/colour.h"
#include "preview/font.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace korvel {

// The stamp drawn on its own transparent layer (straight alpha), and where the layer's top-left
// corner lies on the frame. Only the layer's pixels can change the frame.
struct StampLayer {
    QImage pixels; // RGBA8888; null when there is nothing to draw
    QPoint origin;
    QRect rect() const { return pixels.isNull() ? QRect() : QRect(origin, pixels.size()); }
};

// The text with its outline: the outline pass (glyphs widened by the outline width, in the
// outline colour) and then the fill pass, which writes over the outline instead of blending with
// it. (x, y) is the text's left end on its ascender line. A spacing above 0 places the characters
// one by one, each advancing by its box width (outline included) plus the spacing; otherwise the
// text is laid out whole and line breaks start new lines. Throws GlyphError or ImageSizeError.
StampLayer render_text_layer(int x, int y, const QString& text, const Font& font, const Rgba& fill,
                             const Rgba& outline, int outline_width = 2, int spacing = 0);

// The text placed character by character on a padded layer, reduced by the strength with bilinear
// filtering and enlarged back with nearest-neighbour, which gives it large square pixels.
StampLayer render_text_layer_jagged(int x, int y, const QString& text, const Font& font,
                                    const Rgba& fill, const Rgba& outline, int outline_width,
                                    int strength, int spacing = 0);

// Puts the layer over the frame (source-over); what falls outside the frame is clipped. The frame
// must be RGBA8888.
void composite_layer(QImage& frame, const StampLayer& layer);

// The two drawing operations of the preview: render the layer, then put it over the frame. A frame
// in another format is converted to RGBA8888 first.
void draw_text_with_outline(QImage& frame, int x, int y, const QString& text, const Font& font,
                            const Rgba& fill, const Rgba& outline, int outline_width = 2,
                            int spacing = 0);
void draw_text_with_outline_jagged(QImage& frame, int x, int y, const QString& text,
                                   const Font& font, const Rgba& fill, const Rgba& outline,
                                   int outline_width, int strength, int spacing = 0);

} // namespace korvel
