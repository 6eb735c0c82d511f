#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

class QColor;

namespace ruvo {

class Json5Value;

// One sRGB colour, each component from 0 to 1.
struct RGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // "#RRGGBB" or "#RRGGBBAA" (hexadecimal digits in either case), with
    // spaces and tabs allowed around it; none for anything else.
    static std::optional<RGBA> fromHex(const QString &text);

    QColor toQColor() const;

    friend bool operator==(const RGBA &, const RGBA &) = default;
};

size_t qHash(const RGBA &color, size_t seed = 0);

// A colour for each appearance.
struct SyntaxColor {
    RGBA light;
    RGBA dark;

    // A colour value of the syntax file: a hex string used for both
    // appearances, or an object with valid "light" and "dark" strings.
    static std::optional<SyntaxColor> fromJson5(const Json5Value &value);

    friend bool operator==(const SyntaxColor &, const SyntaxColor &) = default;
};

size_t qHash(const SyntaxColor &color, size_t seed = 0);

} // namespace ruvo
