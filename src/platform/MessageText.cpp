#include "platform/MessageText.h"

#include <cstring>

namespace ruvo {

namespace {

// Room for any real file, font or colour name in a line of an alert.
constexpr qsizetype kShownLength = 64;

// A cut never splits a surrogate pair or separates a mark from its letter.
bool splitsCharacter(QStringView text, qsizetype at)
{
    return at > 0 && at < text.size() && (text[at].isLowSurrogate() || text[at].isMark());
}

} // namespace

QString shortened(QStringView text)
{
    if (text.size() <= kShownLength)
        return text.toString();
    qsizetype head = kShownLength * 2 / 3;
    qsizetype tail = text.size() - (kShownLength - 1 - head);
    while (splitsCharacter(text, head))
        --head;
    while (splitsCharacter(text, tail))
        ++tail;
    QString result;
    result.reserve(kShownLength);
    return result.append(text.first(head)).append(u'…').append(text.sliced(tail));
}

QString quoted(QStringView text)
{
    return u'“' + shortened(text) + u'”';
}

QString sentence(const QString &reason)
{
    return reason.endsWith(u'.') ? reason : reason + u'.';
}

QString systemReason(int errorNumber)
{
    return sentence(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

} // namespace ruvo
