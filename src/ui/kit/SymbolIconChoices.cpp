#include "ui/kit/SymbolIconChoices.h"

namespace velm {

const QStringList& SymbolIconChoices::all()
{
    static const QStringList options{"compass.drawing",   "text.book.closed.fill",
                                     "terminal.fill",     "graduationcap.fill",
                                     "theatermasks.fill", "film",
                                     "stethoscope",       "scroll.fill",
                                     "music.note.list",   "face.smiling",
                                     "text.bubble.fill",  "heart.rectangle.fill",
                                     "frying.pan.fill",   "pencil.and.outline",
                                     "translate",         "sailboat.fill",
                                     "eyeglasses",        "megaphone.fill",
                                     "briefcase.fill",    "triangle.fill",
                                     "diamond.fill",      "hexagon.fill",
                                     "bolt.fill",         "star.fill"};
    return options;
}

} // namespace velm
