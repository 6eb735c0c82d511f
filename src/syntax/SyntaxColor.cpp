/*
 * Turns colour text into components and JSON5 values into light and dark pairs.
 * SyntaxColor::fromJson5 sends each string through RGBA::fromHex, and a failure at either level
 * gives an empty result, never a half-filled colour. The callers get no reason for it and word
 * their own message.
 */
#include "syntax/SyntaxColor.h"

#include "platform/Json5.h"
#include "platform/SpacesAndTabs.h"

#include <QColor>

#include <algorithm>

namespace ruvo {

namespace {

// Accepts ASCII digits and letters only, unlike QChar's own digit test, which takes digits of
// other scripts too.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

std::optional<RGBA> RGBA::fromHex(const QString &text)
{
    const QStringView hex = trimSpacesAndTabs(text);
    if (!hex.startsWith(u'#'))
        return std::nullopt;
    const QStringView digits = hex.sliced(1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // toUInt alone would also accept a sign or a "0x" prefix.
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit))
        return std::nullopt;
    // The conversion cannot overflow, as eight hexadecimal digits fill exactly 32 bits.
    const quint32 value = digits.toUInt(nullptr, 16);
    // Bytes count from the right, so the two lengths use different positions: in "#336699CC"
    // component(3) is 0x33, or 0.2, and component(0) is the alpha 0xCC, or 0.8.
    auto component = [&](int fromRight) { return double((value >> (8 * fromRight)) & 0xff) / 255.0; };
    if (digits.size() == 6)
        return RGBA{component(2), component(1), component(0), 1.0};
    return RGBA{component(3), component(2), component(1), component(0)};
}

QColor RGBA::toQColor() const
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
}

size_t qHash(const RGBA &color, size_t seed)
{
    return qHashMulti(seed, color.red, color.green, color.blue, color.alpha);
}

std::optional<SyntaxColor> SyntaxColor::fromJson5(const Json5Value &value)
{
    if (value.isString()) {
        const std::optional<RGBA> both = RGBA::fromHex(value.toString());
        if (!both)
            return std::nullopt;
        return SyntaxColor{*both, *both};
    }
    if (!value.isObject())
        return std::nullopt;
    const Json5Value *light = value.find(QStringLiteral("light"));
    const Json5Value *dark = value.find(QStringLiteral("dark"));
    if (!light || !dark || !light->isString() || !dark->isString())
        return std::nullopt;
    const std::optional<RGBA> lightColor = RGBA::fromHex(light->toString());
    const std::optional<RGBA> darkColor = RGBA::fromHex(dark->toString());
    if (!lightColor || !darkColor)
        return std::nullopt;
    return SyntaxColor{*lightColor, *darkColor};
}

size_t qHash(const SyntaxColor &color, size_t seed)
{
    return qHashMulti(seed, color.light, color.dark);
}

} // namespace ruvo
