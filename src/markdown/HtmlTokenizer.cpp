/*
 * Cuts raw HTML into text, tag, comment and declaration tokens, and turns character references
 * into characters. A Scanner walks to each "<" and lets scanMarkup() either claim the markup there
 * or decline it; declined input stays in the pending run of text. The sources of the tokens,
 * joined in order, give back the input exactly. Attribute values are decoded during the scan,
 * whereas source stays as written, so a caller that shows text has to decode it.
 */
#include "markdown/HtmlTokenizer.h"

namespace ruvo {

namespace {

// A tag longer than this is taken as text, which keeps a stray "<" in a
// long document from being rescanned to the end again and again.
constexpr qsizetype kMaxTagLength = 4096;

bool isTagNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isTagNameChar(QChar c)
{
    return isTagNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-';
}

// The excluded characters are the ones the tag loop must see for itself: quotes, "=", "/", ">" and
// "<" end a name.
bool isAttributeNameChar(QChar c)
{
    return !c.isSpace() && c != u'"' && c != u'\'' && c != u'>' && c != u'/' && c != u'=' && c != u'<';
}

// Serves a single run(). It keeps a reference to the HTML, which must outlive it. During
// scanMarkup() m_pos stays on the "<" until the markup is accepted, and findInTag() measures from
// there.
class Scanner {
public:
    explicit Scanner(const QString &html) : m_html(html) {}

    QList<HtmlToken> run()
    {
        qsizetype textStart = 0;
        while (m_pos < m_html.size()) {
            if (m_html[m_pos] != u'<') {
                ++m_pos;
                continue;
            }
            const qsizetype tagStart = m_pos;
            HtmlToken token;
            if (!scanMarkup(token)) {
                // Stepping over the "<" without moving textStart leaves it in the text: "a < b<i>"
                // gives the text "a < b" and then a tag. What was gathered in the token before the
                // refusal goes with it.
                m_pos = tagStart + 1;
                continue;
            }
            addText(textStart, tagStart);
            token.source = m_html.mid(tagStart, m_pos - tagStart);
            m_tokens.append(std::move(token));
            textStart = m_pos;
        }
        addText(textStart, m_html.size());
        return m_tokens;
    }

private:
    void addText(qsizetype from, qsizetype to)
    {
        if (to <= from)
            return;
        HtmlToken text;
        text.source = m_html.mid(from, to - from);
        m_tokens.append(std::move(text));
    }

    // Where c next occurs within the longest tag from m_pos, or -1.
    qsizetype findInTag(QChar c, qsizetype from) const
    {
        // The window is counted from the "<" at m_pos, not from the starting index, so a quoted
        // value cannot stretch a tag beyond the limit.
        const qsizetype end = qMin(m_html.size(), m_pos + kMaxTagLength);
        for (qsizetype i = from; i < end; ++i) {
            if (m_html[i] == c)
                return i;
        }
        return -1;
    }

    bool startsWith(QLatin1StringView s) const { return QStringView(m_html).mid(m_pos).startsWith(s); }

    // Reads the markup at m_pos; on success m_pos is just past it.
    bool scanMarkup(HtmlToken &token)
    {
        // Tested before "<!", which a comment also starts with; otherwise a ">" inside the comment
        // would end it. Comments have no length limit, and an unclosed one swallows the rest of
        // the input.
        if (startsWith(QLatin1StringView("<!--"))) {
            const qsizetype end = m_html.indexOf(QLatin1StringView("-->"), m_pos + 4);
            token.kind = HtmlToken::Kind::Comment;
            m_pos = end < 0 ? m_html.size() : end + 3;
            return true;
        }
        if (startsWith(QLatin1StringView("<!")) || startsWith(QLatin1StringView("<?"))) {
            const qsizetype end = findInTag(u'>', m_pos + 2);
            if (end < 0)
                return false;
            token.kind = HtmlToken::Kind::Declaration;
            m_pos = end + 1;
            return true;
        }
        const qsizetype limit = qMin(m_html.size(), m_pos + kMaxTagLength);
        qsizetype p = m_pos + 1;
        const bool isEnd = p < limit && m_html[p] == u'/';
        if (isEnd)
            ++p;
        // A letter must follow "<" or "</", so "<3" and "a < b" remain text.
        if (p >= limit || !isTagNameStart(m_html[p]))
            return false;
        const qsizetype nameStart = p;
        while (p < limit && isTagNameChar(m_html[p]))
            ++p;
        token.name = m_html.mid(nameStart, p - nameStart).toLower();
        token.kind = isEnd ? HtmlToken::Kind::EndTag : HtmlToken::Kind::StartTag;
        // Each pass skips white space, then closes the tag or reads one attribute of at least one
        // character, so the loop advances until it returns. Reaching the limit first makes the
        // whole thing text.
        for (;;) {
            while (p < limit && m_html[p].isSpace())
                ++p;
            if (p >= limit)
                return false;
            if (m_html[p] == u'>') {
                m_pos = p + 1;
                return true;
            }
            if (m_html[p] == u'/' && p + 1 < limit && m_html[p + 1] == u'>') {
                token.selfClosing = true;
                m_pos = p + 2;
                return true;
            }
            // An end tag with attributes is refused, and so is a "/" that is not directly followed
            // by ">".
            if (isEnd || !isAttributeNameChar(m_html[p]))
                return false;
            const qsizetype attrStart = p;
            while (p < limit && isAttributeNameChar(m_html[p]))
                ++p;
            const QString name = m_html.mid(attrStart, p - attrStart).toLower();
            QString value;
            // q looks ahead for "=" while p stays behind the name, so an attribute without a
            // value, such as "disabled", is stored with an empty one and scanning resumes at p.
            qsizetype q = p;
            while (q < limit && m_html[q].isSpace())
                ++q;
            if (q < limit && m_html[q] == u'=') {
                ++q;
                while (q < limit && m_html[q].isSpace())
                    ++q;
                if (q >= limit)
                    return false;
                if (m_html[q] == u'"' || m_html[q] == u'\'') {
                    // Only the same quote character closes the value, so a ">" or the other kind
                    // of quote may stand inside it.
                    const qsizetype close = findInTag(m_html[q], q + 1);
                    if (close < 0)
                        return false;
                    value = m_html.mid(q + 1, close - q - 1);
                    p = close + 1;
                } else {
                    const qsizetype valueStart = q;
                    // "/" does not end an unquoted value: "<a href=x/>" gives the value "x/" and a
                    // tag that is not self-closing.
                    while (q < limit && !m_html[q].isSpace() && m_html[q] != u'>' && m_html[q] != u'"'
                           && m_html[q] != u'\'' && m_html[q] != u'=' && m_html[q] != u'<' && m_html[q] != u'`')
                        ++q;
                    if (q == valueStart)
                        return false;
                    value = m_html.mid(valueStart, q - valueStart);
                    p = q;
                }
            }
            // The first of several equal names wins: "<a id=1 ID=2>" keeps "1".
            if (!token.attributes.contains(name))
                token.attributes.insert(name, decodeHtmlEntities(value));
        }
    }

    const QString &m_html;
    qsizetype m_pos = 0;
    QList<HtmlToken> m_tokens;
};

} // namespace

QList<HtmlToken> tokenizeHtml(const QString &html)
{
    return Scanner(html).run();
}

QString decodeHtmlEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    // Names are matched with their case, so "&AMP;" stays as written.
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0xa0))},
        {QStringLiteral("copy"), QStringLiteral("©")},  {QStringLiteral("reg"), QStringLiteral("®")},
        {QStringLiteral("mdash"), QStringLiteral("—")}, {QStringLiteral("ndash"), QStringLiteral("–")},
        {QStringLiteral("hellip"), QStringLiteral("…")},
    };
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype semicolon = text[i] == u'&' ? text.indexOf(u';', i + 1) : -1;
        // At most 31 characters may lie between "&" and ";". This keeps a plain ampersand from
        // pairing with a semicolon far along in the text.
        if (semicolon < 0 || semicolon - i > 32) {
            out += text[i++];
            continue;
        }
        const QString entity = text.mid(i + 1, semicolon - i - 1);
        QString replacement;
        if (entity.startsWith(u'#')) {
            bool ok = false;
            // Both "&#65;" and "&#x41;" come out as "A". A failed parse leaves ok false, and the
            // reference is then kept as text.
            const uint code = entity.size() > 1 && (entity[1] == u'x' || entity[1] == u'X')
                ? entity.mid(2).toUInt(&ok, 16)
                : entity.mid(1).toUInt(&ok, 10);
            // Zero, surrogate halves and values above the Unicode range are no characters and are
            // left undecoded.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else {
            replacement = named.value(entity);
        }
        if (replacement.isEmpty()) {
            // Only the "&" is copied, so an entity that begins before the same semicolon is still
            // found: "&a&lt;" becomes "&a<".
            out += text[i++];
            continue;
        }
        out += replacement;
        // Resuming behind the semicolon means a replacement is not decoded again: "&amp;lt;"
        // becomes "&lt;", not "<".
        i = semicolon + 1;
    }
    return out;
}

} // namespace ruvo
